/*
 * Builds the job that a new ZipJob starts with. FillDefaultJob first sets built-in directories,
 * then lets FindInstallDirs replace them with what the registry holds, and last appends the
 * sources in row order. Most source paths keep a placeholder such as %DATEN% instead of the
 * directory found, so they follow later changes to the job's directories.
 */
#include "job/DefaultJob.h"

#include "Resource.h"
#include "job/DirectoryText.h"
#include "platform/win/FileApi.h"
#include "platform/win/Registry.h"
#include "platform/win/Shell.h"
#include "platform/win/StringTable.h"
#include "platform/win/Text.h"

#include <cstdlib>
#include <initializer_list>

using namespace win;

namespace {

// In order of preference. The first also stands when none of the folders exists.
constexpr const wchar_t* kTarvokDirDefaults[] = {
    L"C:\\Program Files\\Tarvok\\",
    L"C:\\Program Files (x86)\\Tarvok\\",
    L"C:\\Tarvok\\",
};
constexpr const wchar_t* kDataDirDefault = L"D:\\Daten\\";
constexpr const wchar_t* kTarvokKey = L"Software\\Tarvok\\Path";
constexpr const wchar_t* kKvrKey = L"Software\\KVR\\Path";
constexpr const wchar_t* kDataValue = L"DATEN";
constexpr const wchar_t* kTarvokValue = L"TARVOK";
constexpr const char* kAppDataVariable = "APPDATA";
constexpr const wchar_t* kArchiveName = L"TarvokZIP.zip";
constexpr const wchar_t* kKvrLogFolder = L"\\log\\";
// Counted in characters, while the data limit below is in bytes: 1000 bytes hold 500 UTF-16 units.
constexpr DWORD kValueNameChars = 1000;
constexpr DWORD kValueDataBytes = 1000;

// Points at string literals, which live as long as the program. AddSource makes its own strings
// from them.
struct DataSource {
    const wchar_t* label;
    const wchar_t* path;
    const wchar_t* mask;
};

// The suite's data folders, packed whole but for the Korvala texts.
constexpr DataSource kDataSources[] = {
    {L"Config", L"%DATEN%\\Config\\", L"*.*"},
    {L"Database", L"%DATEN%\\Database\\", L"*.*"},
    {L"Quibra3", L"%DATEN%\\Quibra3\\", L"*.*"},
    {L"log", L"%DATEN%\\log\\", L"*.*"},
    {L"Korvala\\Txt", L"%DATEN%\\Korvala\\Txt\\", L"*Tarvok.TXT"},
    {L"Zumo7", L"%DATEN%\\Zumo7\\", L"*.*"},
    {L"Halvec", L"%DATEN%\\Halvec\\", L"*.*"},
    {L"System", L"%DATEN%\\System\\", L"*.*"},
    {L"Brastovian\\MACHINE", L"%DATEN%\\Brastovian\\MACHINE\\", L"*.*"},
    {L"Selmora\\Defaults", L"%DATEN%\\Selmora\\Defaults\\", L"*.*"},
    {L"Selmora\\Machine", L"%DATEN%\\Selmora\\Machine\\", L"*.*"},
    {L"Plimsk64\\CHUCK", L"%DATEN%\\Plimsk64\\CHUCK\\", L"*.*"},
    {L"Plimsk64\\MACHINES", L"%DATEN%\\Plimsk64\\MACHINES\\", L"*.*"},
    {L"Plimsk64\\Masch", L"%DATEN%\\Plimsk64\\Masch\\", L"*.*"},
    {L"Plimsk64\\Masch_E", L"%DATEN%\\Plimsk64\\Masch_E\\", L"*.*"},
    {L"Plimsk64\\NC", L"%DATEN%\\Plimsk64\\NC\\", L"*.*"},
    {L"Plimsk64\\S_TURM", L"%DATEN%\\Plimsk64\\S_TURM\\", L"*.*"},
    {L"Plimsk64\\USRCY_Dr", L"%DATEN%\\Plimsk64\\USRCY_Dr\\", L"*.*"},
    {L"Plimsk64\\USRCY_Fr", L"%DATEN%\\Plimsk64\\USRCY_Fr\\", L"*.*"},
    {L"Lostrand", L"%DATEN%\\Lostrand\\", L"*.*"},
};
constexpr int kAdditionalSources = 5;

} // namespace

// The first non-empty text found for each value wins, so the user's key takes precedence over the
// machine's. The two may come from different roots: DATEN from the user's key and TARVOK from the
// machine's, for example.
LONG FindInstallDirs(std::wstring& tarvokDir, std::wstring& dataDir, bool kvr) {
    std::wstring tarvokResult;
    std::wstring dataResult;
    bool dataFound = false;
    bool tarvokFound = false;
    LONG status = ERROR_SUCCESS;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        if (dataFound && tarvokFound) {
            break;
        }
        HKEY key = nullptr;
        if (RegOpenKeyW(root, kvr ? kKvrKey : kTarvokKey, &key) != ERROR_SUCCESS) {
            continue;
        }
        for (DWORD index = 0;; ++index) {
            wchar_t name[kValueNameChars];
            BYTE data[kValueDataBytes];
            // Both sizes are input and output of RegEnumValueW, so they must be set again for each
            // value.
            DWORD nameChars = kValueNameChars;
            DWORD dataBytes = kValueDataBytes;
            DWORD type = REG_NONE;
            // This status is also the return value: leaving the loop early keeps ERROR_SUCCESS,
            // while running through all values leaves the code that ended the enumeration.
            status = RegEnumValueW(key, index, name, &nameChars, nullptr, &type, data, &dataBytes);
            if (status != ERROR_SUCCESS) {
                break;
            }
            if (type != REG_SZ && type != REG_EXPAND_SZ) {
                continue;
            }
            // Registry strings need not be stored with a terminating null, so the length comes
            // from dataBytes.
            std::wstring text = WideFromUtf16Bytes(data, dataBytes);
            // An empty text does not count as found, which leaves the next root a chance to supply
            // it.
            if (!dataFound && EqualsNoCaseAscii(name, kDataValue) && !text.empty()) {
                dataResult = WithBackslash(text);
                dataFound = true;
                if (tarvokFound || kvr) {
                    break;
                }
            } else if (!tarvokFound && EqualsNoCaseAscii(name, kTarvokValue) && !text.empty()) {
                tarvokResult = WithBackslash(text);
                tarvokFound = true;
                if (dataFound) {
                    break;
                }
            }
        }
        RegCloseKey(key);
    }
    // A text that was found is never empty, as it ends with a backslash. Otherwise the caller's
    // default stays.
    if (!tarvokResult.empty()) {
        tarvokDir = tarvokResult;
    }
    if (!dataResult.empty()) {
        dataDir = dataResult;
    }
    return status;
}

void FillDefaultJob(ZipJob& job) {
    wchar_t tempPath[MAX_PATH];
    DWORD tempLength = GetTempPathW(MAX_PATH, tempPath);
    // GetTempPathW returns 0 on failure and the needed size when the buffer is too small. Either
    // leaves the bare archive name, unless the documents folder is found.
    job.m_strTargetFile = tempLength > 0 && tempLength < MAX_PATH ? tempPath : L"";
    wchar_t documents[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents) == S_OK) {
        job.m_strTargetFile = std::wstring(documents) + L"\\";
    }
    job.m_strTargetFile += kArchiveName;

    job.m_strTarvokDir = kTarvokDirDefaults[0];
    for (const wchar_t* fallback : {kTarvokDirDefaults[1], kTarvokDirDefaults[2]}) {
        if (!PathIsDirectoryW(job.m_strTarvokDir.c_str()) && PathIsDirectoryW(fallback)) {
            job.m_strTarvokDir = fallback;
        }
    }
    job.m_strDataDir = kDataDirDefault;
    // Runs after the defaults are set, so that registry values win. The status can be ignored,
    // since a text not found keeps its default.
    FindInstallDirs(job.m_strTarvokDir, job.m_strDataDir, false);

    // Stripping before appending leaves exactly one backslash, however many the variable ends
    // with.
    job.m_strAppDataDir =
        WithoutTrailingBackslashes(WidenAnsi(std::getenv(kAppDataVariable))) + L"\\";

    job.m_bClassic = false;
    job.m_bShowAppData = true;
    job.m_bShowTarvokDir = true;

    // Separate texts, so that the KVR directories do not replace the job's own.
    std::wstring kvrTarvokDir;
    std::wstring kvrDataDir;
    if (FindInstallDirs(kvrTarvokDir, kvrDataDir, true) == ERROR_SUCCESS && !kvrDataDir.empty()) {
        job.AddSource(L"KVR-Log", WithoutTrailingBackslashes(kvrDataDir) + kKvrLogFolder, L"*.*",
                      L"", true, false, false, false);
    }
    for (const DataSource& source : kDataSources) {
        job.AddSource(source.label, source.path, source.mask, L"", true, false, false, false);
    }
    std::wstring iniFiles = LoadStringW(IDS_INI_FILES);
    job.AddSource(iniFiles + L" (TARVOK)", L"%TARVOK%\\", L"*.ini", L"", true, false, false, false);
    job.AddSource(iniFiles + L" (APPDATA)", L"%APPDATA%\\TARVOK\\", L"*.ini", L"", true, false,
                  false, false);
    for (int i = 0; i < kAdditionalSources; ++i) {
        // Unselected and without a path, but marked custom, with mask and limit editable. These
        // rows bring the job to 27 sources, or 28 with the KVR log, well below kMaxSources.
        job.AddSource(LoadStringW(IDS_ADDITIONAL_FILES), L"", L"*.*", L"", false, true, true, true);
    }
}

// The members' initial values are set before this body runs, so sources are appended to an empty
// list.
ZipJob::ZipJob() {
    FillDefaultJob(*this);
}
