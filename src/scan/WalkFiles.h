#pragma once

#include "platform/win/FileApi.h"
#include "platform/win/FileFind.h"

#include <functional>
#include <string>

// The walk behind ZipJob::CollectFiles: hands each file of a source to `take`, in the order of
// that list, while the listing that found it is current, so that a caller can ask about the file
// through its open folder. `limit` is the maximum count already read (0: no limit). The walk
// runs in the caller's folder scope, which keeps its folders open for `take` too; a stop
// requested of that scope ends the walk at the next entry, before any further listing.
void WalkFiles(const win::FolderHandleScope& folders, const std::wstring& directory,
               const std::wstring& mask, int limit,
               const std::function<void(const win::CFileFind&)>& take);
