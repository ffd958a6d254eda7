#pragma once

// The program's string table: its texts by number, in German and English.

#include "platform/win/StringTable.h"

#include <span>

std::span<const win::StringResource> ProgramStringTable();
