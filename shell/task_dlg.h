#pragma once
// The task window: a modal start page of picture buttons for the usual first steps.
#include "platform/dialog.h"

// Closes the open task window, if any.
void CloseTaskWindow();
