#pragma once

// The default job's suites: a scene of its own for each case.

#include "TestPrefix.h"
#include "job/DefaultJob.h"

#include <gtest/gtest.h>

class DefaultJobTest : public ::testing::Test {
protected:
    test::TestPrefix m_prefix;
};
