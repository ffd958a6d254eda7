#pragma once

#include "job/ZipJob.h"
#include "platform/win/WinTypes.h"

#include <string>

// Reads "DATEN" and "TARVOK" of the suite's registry key (or, with `kvr`, of the KVR
// product's key) under HKEY_CURRENT_USER, then HKEY_LOCAL_MACHINE. A value found replaces
// the text passed in, with a backslash appended where it has none. Returns the status of the
// last value enumeration, or ERROR_SUCCESS when there was none.
win::LONG FindInstallDirs(std::wstring& tarvokDir, std::wstring& dataDir, bool kvr);

// Fills a new job with the default job: archive path, directories, sources.
void FillDefaultJob(ZipJob& job);
