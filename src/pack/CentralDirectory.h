#pragma once

#include <span>

// Marks every record of a central directory as made on Unix, with a mode: 0644 for files, 0755
// and the DOS folder bit for folders. Poco writes FAT with no attributes, and readers then take
// the names from the DOS code page (Info-ZIP, despite the UTF-8 flag), make folders that
// cannot be entered (Go) or files that everyone may write (adm-zip). Sizes and offsets stay.
void MarkUnixEntries(std::span<char> directory);
