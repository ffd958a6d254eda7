#pragma once

// The base of the tests that drive the main dialog (its own suite and the packing suite): the
// dialog on a Wine prefix of the test's own, opened on the default job of that prefix, and the
// steps a user takes, through the dialog's controls.

#include "DialogInput.h"
#include "Resource.h"
#include "TestPrefix.h"
#include "platform/afx/EditBrowseCtrl.h"
#include "platform/afx/TestHooks.h"
#include "platform/win/WorkerPool.h"
#include "ui/TarvokZIPDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace test {

class MainDialogFixture : public ::testing::Test {
protected:
    // A test installs its suite in its own SetUp (m_prefix.InstallSuite) after this one.
    void SetUp() override { afx::hooks::ClearMessageBoxes(); }
    // The dialog goes first; its counts end before the next test changes the environment.
    void TearDown() override {
        m_dialog.reset();
        win::CWorkerPool::WaitForAllThreads();
        afx::hooks::ClearMessageBoxes();
    }

    // Opens the dialog on the default job, changed first by `customise` or, without one, by
    // Customise; the target field gets m_strTarget when it is set.
    CTarvokZIPDlg& Open(const std::function<void(ZipJob&)>& customise = {}) {
        m_job = std::make_unique<ZipJob>();
        if (customise) {
            customise(*m_job);
        } else {
            Customise(*m_job);
        }
        m_dialog = std::make_unique<CTarvokZIPDlg>(m_job.get());
        EXPECT_TRUE(m_dialog->Create());
        Activate(m_dialog.get());
        WaitForCounts();
        if (!m_strTarget.empty()) {
            Item(IDC_TARGET_FILE)->SetWindowTextW(m_strTarget);
        }
        return *m_dialog;
    }
    virtual void Customise(ZipJob& /*job*/) {}

    // Returns once every row shows its newest count (the workers post them to the dialog).
    void WaitForCounts() const {
        EXPECT_TRUE(WaitFor(
            [this] {
                for (std::size_t i = 0; i < m_job->m_sources.size(); ++i) {
                    if (m_dialog->IsCountPending(static_cast<int>(i))) {
                        return false;
                    }
                }
                return true;
            },
            60000));
    }

    // The folders that the scene's drives C: and D: name (InstallSuite adds them).
    std::filesystem::path C() const { return m_prefix.Drive('c'); }
    std::filesystem::path D() const { return m_prefix.Drive('d'); }

    afx::CWnd* Item(afx::UINT id) const { return m_dialog->GetDlgItem(id); }
    std::wstring Text(afx::UINT id) const { return Item(id)->GetWindowTextW(); }
    bool Enabled(afx::UINT id) const { return Item(id)->IsWindowEnabled() != 0; }
    bool Browsable(afx::UINT id) const {
        return dynamic_cast<afx::CMFCEditBrowseCtrl*>(Item(id))->HasBrowseButton() != 0;
    }
    ZipSource& Source(int i) { return m_job->m_sources[static_cast<std::size_t>(i)]; }

    // Selects these rows of the job and no other, before the dialog is opened.
    void SelectOnly(std::initializer_list<int> rows) {
        for (ZipSource& source : m_job->m_sources) {
            source.m_bSelected = false;
        }
        for (int row : rows) {
            Source(row).m_bSelected = true;
        }
    }

    // Presses Start as a user does; the message boxes take the queued answers. Returns the
    // texts of the boxes shown.
    std::vector<std::wstring> Start(std::vector<int> answers = {afx::IDOK}) {
        for (int answer : answers) {
            afx::hooks::QueueMessageBoxAnswer(answer);
        }
        Click(Item(IDC_START));
        std::vector<std::wstring> texts;
        for (const auto& shown : afx::hooks::ShownMessages()) {
            texts.push_back(shown.text);
        }
        afx::hooks::ClearMessageBoxes(); // answers that no box asked for
        return texts;
    }

    TestPrefix m_prefix;
    std::wstring m_strTarget; // empty: the target field keeps the job's
    std::unique_ptr<ZipJob> m_job;
    std::unique_ptr<CTarvokZIPDlg> m_dialog;
};

} // namespace test
