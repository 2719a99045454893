// The records beside the target-link options.
#include "compcore/project/option_records.h"

DebugOptions gDebugOptions{};
TCOptionsType gProjectTargetOptions;
LoaderBaudRates gProjectLoaderBaudRates;
TargetlessBoard gTargetlessBoard{};
