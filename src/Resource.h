/*
 * Gives every text, dialog, icon and control a compile-time number, so that code and resources can
 * refer to the same item by value. The numbers fall into separate ranges: templates and the icon
 * from 102 to 128, texts from 130 to 155, single controls from 1000 to 1017, and the per-row
 * controls from 2001 up. No value occurs twice, and a new one should keep to its range.
 */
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
inline constexpr win::UINT IDS_NOT_WRITTEN = 151;
inline constexpr win::UINT IDS_BROWSE = 152;
inline constexpr win::UINT IDS_SELECT_ALL = 153;
inline constexpr win::UINT IDS_FINISHED_NO_REPORT = 154;
// The application's constructor hands this number to the framework as its no-display text.
inline constexpr win::UINT IDS_NO_DISPLAY = 155;

// Dialog templates and icons
inline constexpr win::UINT IDD_TARVOKZIP_DIALOG = 102;
inline constexpr win::UINT IDD_TARVOKZIP_WAIT = 103;
// Also set as the window icon by the application's constructor.
inline constexpr win::UINT IDR_MAINFRAME = 128;

// Main dialog controls
inline constexpr win::UINT IDC_TARVOK_DIR = 1000;
inline constexpr win::UINT IDC_DATA_DIR = 1001;
inline constexpr win::UINT IDC_APPDATA_DIR = 1002;
inline constexpr win::UINT IDC_TARGET_FILE = 1003;
inline constexpr win::UINT IDC_CLASSIC = 1004;
inline constexpr win::UINT IDC_START = 1005;
inline constexpr win::UINT IDC_TARGET_LABEL = 1006;
inline constexpr win::UINT IDC_DATA_LABEL = 1007;
inline constexpr win::UINT IDC_TARVOK_LABEL = 1008;
inline constexpr win::UINT IDC_APPDATA_LABEL = 1009;
inline constexpr win::UINT IDC_HEADER_DIRECTORY = 1010;
inline constexpr win::UINT IDC_HEADER_FILETYPE = 1011;
inline constexpr win::UINT IDC_HEADER_SIZE = 1012;
inline constexpr win::UINT IDC_SELECT_ALL = 1013;
inline constexpr win::UINT IDC_TOTALS = 1014;
inline constexpr win::UINT IDC_HEADER_MAX_COUNT = 1015;

// Row blocks: the row of source i (0 to ZipJob::kMaxSources - 1) owns base + i in each block.
inline constexpr win::UINT IDC_ROW_LABEL = 2001;
inline constexpr win::UINT IDC_ROW_PATH = 3001;
inline constexpr win::UINT IDC_ROW_MASK = 4001;
inline constexpr win::UINT IDC_ROW_SIZE = 5001;
inline constexpr win::UINT IDC_ROW_CHECK = 6001;
inline constexpr win::UINT IDC_ROW_MAX_COUNT = 7001;
// Bases lie 1000 apart, so a range of 999 numbers stops short of the next block: the labels' range
// ends at 2001 + 998 = 2999, and the paths begin at 3001. A larger size would make neighbouring
// ranges meet.
inline constexpr win::UINT kRowBlockSize = 999; // handler ranges reach base + 998

// Progress dialog controls
inline constexpr win::UINT IDC_WAIT_TEXT = 1016;
inline constexpr win::UINT IDC_WAIT_PROGRESS = 1017;
