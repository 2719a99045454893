// The IDE's current target-link options.
#include "compcore/project/target_options_store.h"

// Holds one shared copy of the link options and loader baud rates, which applyProjectSettings
// replaces and other code reads back by copy.
TCOptionsType gTargetOptions;
LoaderBaudRates gLoaderBaudRates;

TCOptionsType& getTargetOptions(TCOptionsType& options)
{
    if (&options != &gTargetOptions)
        options = gTargetOptions;
    return options;
}

bool targetLinkUsesTcp()
{
    return gTargetOptions.useTcp != 0;
}

// The argument is already a copy, so the caller's record can change afterwards without touching
// the store.
void setTargetOptions(TCOptionsType options)
{
    gTargetOptions = options;
}

LoaderBaudRates getLoaderBaudRates()
{
    return gLoaderBaudRates;
}

void setLoaderBaudRates(int32_t coldLoader, int32_t pilotBios, int32_t bios)
{
    gLoaderBaudRates.coldLoader = coldLoader;
    gLoaderBaudRates.pilotBios = pilotBios;
    gLoaderBaudRates.bios = bios;
}
