// Time to open one key of a whole machine hive (1.7 MB, 8,733 keys) and enumerate its values,
// and to read a key that holds 40,000 values.

#include "BenchSupport.h"
#include "platform/win/Registry.h"
#include "platform/win/linux/WineHive.h"

#include <cstdio>
#include <fstream>
#include <zlib.h>

using namespace win;

// Times registry reads against a scratch prefix. The gzipped hive named on the command line is
// unpacked into the prefix as system.reg, then two keys are opened and enumerated through the
// registry calls, 20 passes each. A second part skips the prefix and hands generated hive text
// straight to ParseHiveKey.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s wine-system.reg.gz\n", argv[0]);
        return 2;
    }
    bench::ScratchDir scratch("tarvok-registry-bench");
    bench::MakePrefix(scratch.Path(), scratch.Path());
    {
        // This block ends before the first registry call, so the stream's destructor has written
        // out and closed system.reg by the time it is read.
        gzFile in = gzopen(argv[1], "rb");
        std::ofstream out(scratch.Path() / "prefix" / "system.reg", std::ios::binary);
        char buffer[65536];
        int n = 0;
        // gzread returns 0 at the end and a negative number on an error; both end the copy.
        while (in != nullptr && (n = gzread(in, buffer, sizeof buffer)) > 0) {
            out.write(buffer, n);
        }
        if (in != nullptr) {
            gzclose(in);
        }
    }
    const wchar_t* keys[] = {L"Software\\Microsoft\\Windows NT\\CurrentVersion",
                             L"Software\\Tarvok\\Path"}; // missing: the whole hive is read
    for (const wchar_t* key : keys) {
        double best = 1e30;
        int values = 0;
        for (int i = 0; i < 20; ++i) {
            auto start = std::chrono::steady_clock::now();
            HKEY hKey = nullptr;
            // Reset in each pass, so the count printed is that of one pass and not the sum of 20.
            values = 0;
            if (RegOpenKeyW(HKEY_LOCAL_MACHINE, key, &hKey) == ERROR_SUCCESS) {
                wchar_t name[1000];
                BYTE data[1000];
                for (DWORD index = 0;; ++index, ++values) {
                    // The call overwrites both sizes with the lengths it found, so they are set
                    // back to the full capacity before each value.
                    DWORD nameChars = 1000;
                    DWORD dataBytes = 1000;
                    LONG status = RegEnumValueW(hKey, index, name, &nameChars, nullptr, nullptr,
                                                data, &dataBytes);
                    // A value too long for the buffers reports ERROR_MORE_DATA and still counts.
                    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) {
                        break;
                    }
                }
                RegCloseKey(hKey);
            }
            best = std::min(
                best,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("registry: machine hive, key %ls: %d values, best of 20: %.2f ms\n", key,
                    values, best * 1000);
    }

    // One key with many values: reading it must grow linearly with the number of values.
    for (int count : {10000, 40000}) {
        // The hive text doubles the backslash in key names, whereas the lookup below passes a
        // single one.
        std::string hive = "WINE REGISTRY Version 2\n\n[Software\\\\Many] 0\n";
        for (int i = 0; i < count; ++i) {
            hive += "\"Value" + std::to_string(i) + "\"=\"data\"\n";
        }
        // The clock starts once the text is built, so only the parsing is measured.
        auto start = std::chrono::steady_clock::now();
        auto values = ParseHiveKey(hive, L"Software\\Many");
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("registry: one key of %d values: %zu read in %.1f ms\n", count,
                    values ? values->size() : 0, seconds * 1000);
    }
    return 0;
}
