/*
 * Checks how a ZipJob's source list grows and how its entries are copied. The tests start from the
 * rows a default job already has and add to them with AddSource, covering the upper limit,
 * arguments that refer to the list itself, and the independence of copied entries.
 */
#include "job/ZipJob.h"

#include "TestPrefix.h"

#include <gtest/gtest.h>

namespace {

class ZipJobTest : public ::testing::Test {
protected:
    test::TestPrefix m_prefix;
    // Declared after m_prefix because members are constructed in this order: the job must be built
    // inside the prepared scene.
    ZipJob m_job;
};

} // namespace

TEST_F(ZipJobTest, AddSourceAppendsUpToOneHundredSources) {
    std::size_t before = m_job.m_sources.size();
    EXPECT_EQ(m_job.AddSource(L"L", L"", L"", L"", true, false, true, false), 0);
    // This reference is valid only until the list next grows, so every check on it comes before
    // the filling loop.
    const ZipSource& added = m_job.m_sources.back();
    EXPECT_EQ(m_job.m_sources.size(), before + 1);
    EXPECT_EQ(added.m_strLabel, L"L");
    EXPECT_EQ(added.m_strPath, L"");
    EXPECT_EQ(added.m_strMask, L"");
    EXPECT_EQ(added.m_strMaxCount, L"");
    EXPECT_TRUE(added.m_bSelected);
    EXPECT_FALSE(added.m_bCustom);
    EXPECT_TRUE(added.m_bMaskEditable);
    EXPECT_FALSE(added.m_bMaxEditable);
    EXPECT_EQ(added.m_nFileCount, 0u);
    EXPECT_EQ(added.m_dSizeKB, 0.0);

    while (m_job.m_sources.size() < ZipJob::kMaxSources) {
        m_job.AddSource(L"fill", L"C:\\", L"*.*", L"1", false, true, true, true);
    }
    // A copy, not a reference, so that an overwritten last row would be noticed.
    ZipSource last = m_job.m_sources.back();
    // A full list drops the new source silently: the return value is 0, as for a source that was
    // added, and only the size tells the difference.
    EXPECT_EQ(m_job.AddSource(L"101st", L"C:\\", L"*.*", L"", true, true, true, true), 0);
    ASSERT_EQ(m_job.m_sources.size(), ZipJob::kMaxSources);
    EXPECT_EQ(m_job.m_sources.back().m_strLabel, last.m_strLabel);
}

TEST_F(ZipJobTest, AddSourceCopiesTextOfASourceInTheJobBeforeTheListGrows) {
    m_job.m_sources.shrink_to_fit(); // the next append must reallocate
    m_job.m_sources[0].m_strLabel = std::wstring(100, L'L');
    m_job.m_sources[0].m_strPath = std::wstring(100, L'P');
    // The arguments refer to strings inside the vector that is about to move. Were they read only
    // after the reallocation, they would refer to storage already released.
    m_job.AddSource(m_job.m_sources[0].m_strLabel, m_job.m_sources[0].m_strPath,
                    m_job.m_sources[0].m_strMask, m_job.m_sources[0].m_strMaxCount, true, false,
                    false, false);
    EXPECT_EQ(m_job.m_sources.back().m_strLabel, std::wstring(100, L'L'));
    EXPECT_EQ(m_job.m_sources.back().m_strPath, std::wstring(100, L'P'));
}

TEST_F(ZipJobTest, CopiedSourcesAreIndependent) {
    ZipSource copy = m_job.m_sources[0];
    copy.m_strPath += L"changed";
    copy.m_strMask = L"*.x";
    EXPECT_NE(m_job.m_sources[0].m_strPath, copy.m_strPath);
    EXPECT_NE(m_job.m_sources[0].m_strMask, copy.m_strMask);
}
