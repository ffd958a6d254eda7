/*
 * Replaces a placeholder at the start of a path with the directory it stands for. Leading white
 * space is dropped in any case, and a placeholder further in stays as it is.
 */
#include "job/DirectoryText.h"
#include "job/Placeholders.h"
#include "job/ZipJob.h"
#include "platform/win/Text.h"

std::wstring ZipJob::ExpandPlaceholders(std::wstring pattern) const {
    std::size_t start = 0;
    while (start < pattern.size() && win::IsWideSpace(pattern[start])) {
        ++start;
    }
    std::wstring text = pattern.substr(start);

    const std::wstring* base = nullptr;
    std::size_t length = 0;
    if (BeginsWithPlaceholder(text, kDataPlaceholder)) {
        base = &m_strDataDir;
        length = kDataPlaceholder.size();
    } else if (BeginsWithPlaceholder(text, kTarvokPlaceholder)) {
        base = &m_strTarvokDir;
        length = kTarvokPlaceholder.size();
    } else if (BeginsWithPlaceholder(text, kAppDataPlaceholder)) {
        // A Classic installation keeps its per-user data below the installation directory.
        if (!m_bClassic) {
            base = &m_strAppDataDir;
            length = kAppDataPlaceholder.size();
        } else if (BeginsWithPlaceholder(text, kClassicAppDataPlaceholder)) {
            // In a Classic installation, text that begins with kAppDataPlaceholder but not with
            // this one leaves base null and comes back unexpanded.
            base = &m_strTarvokDir;
            length = kClassicAppDataPlaceholder.size();
        }
    }
    if (base == nullptr) {
        return text;
    }
    return WithoutTrailingBackslashes(*base) + text.substr(length);
}
