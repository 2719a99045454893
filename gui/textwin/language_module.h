// The language library as the module that holds the dialog templates.
#pragma once

class TModule;

// A module over the loaded language library, made again when the library
// changed.
TModule* languageModule();
