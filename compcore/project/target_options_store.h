// The IDE's current target-link options and the loader baud rates kept
// beside them: zero until a project is applied.
#pragma once

#include "compcore/project/option_records.h"
#include "compcore/project/tc_options.h"

#include <cstdint>

extern TCOptionsType gTargetOptions;
extern LoaderBaudRates gLoaderBaudRates;

// Copies the current options into the record (nothing when it is the store
// itself) and returns it.
TCOptionsType& getTargetOptions(TCOptionsType& options);

// The current options' use-TCP switch.
bool targetLinkUsesTcp();

// Replaces every field of the current options.
void setTargetOptions(TCOptionsType options);

LoaderBaudRates getLoaderBaudRates();
void setLoaderBaudRates(int32_t coldLoader, int32_t pilotBios, int32_t bios);
