// Private folders in the temporary folder, where databases are copied. See private_folder.cpp.
#pragma once

#include "platform/runtime/object.h"

namespace platform {

// Makes a private folder in the temporary folder, held by this process until it is removed:
// its path, or empty with the OS error number in `error`.
String MakePrivateFolder(int& error);

// Removes a private folder and what it holds; one that cannot be removed is kept for
// TakeLeftoverCopies.
void RemovePrivateFolder(const String& folder);

// Has a signal that ends the process at once remove the live private folders first: once, at
// start-up.
void InstallEmergencyRemoval();

}  // namespace platform
