#pragma once

// The program's resource identifiers: string numbers, dialog templates, controls and icons.

#include "platform/win/WinTypes.h"

inline constexpr win::UINT IDS_CLOSE = 130;
inline constexpr win::UINT IDS_FINISHED = 131;
inline constexpr win::UINT IDS_CANCEL = 132;
inline constexpr win::UINT IDS_START = 133;
inline constexpr win::UINT IDS_TARGET_FILE = 134;
inline constexpr win::UINT IDS_DATA_DIRECTORY = 135;
inline constexpr win::UINT IDS_TARVOK_DIRECTORY = 136;
inline constexpr win::UINT IDS_APPDATA_DIRECTORY = 137;
inline constexpr win::UINT IDS_CLASSIC_VERSION = 138;
inline constexpr win::UINT IDS_DIRECTORY = 139;
inline constexpr win::UINT IDS_FILETYPE = 140;
inline constexpr win::UINT IDS_SIZE = 141;
inline constexpr win::UINT IDS_ASK_OVERWRITE = 142;
inline constexpr win::UINT IDS_NOT_OVERWRITTEN = 143;
inline constexpr win::UINT IDS_NUMBER_OF_FILES = 144;
inline constexpr win::UINT IDS_TOTALS = 145;
inline constexpr win::UINT IDS_MAX_NUMBER = 146;
inline constexpr win::UINT IDS_PACKING = 147;
inline constexpr win::UINT IDS_CANCELLED = 148;
inline constexpr win::UINT IDS_INI_FILES = 149;
inline constexpr win::UINT IDS_ADDITIONAL_FILES = 150;
