// Shut-down: every global resource of start-up released in a fixed order;
// a second call finds everything released.
#pragma once

void releaseGlobals();
