// A window model with private settings and scripted services, for the tests that drive the model
// without any widget.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "FakeServices.h"
#include "app/window/ShowWindowModel.h"

namespace oravi::test {

class ModelFixture : public ::testing::Test {
protected:
    PrivateSettings settings{"en"};
    FakeServices services;
    ShowWindowModel model{services};

    // Loads `url` and waits for the outcome, whichever it is.
    void loadAndWait(const std::filesystem::path& url) {
        model.load(url);
        ASSERT_TRUE(waitUntilIdle(model));
    }
    // Loads `url`, which must succeed.
    void loadShow(const std::filesystem::path& url) {
        loadAndWait(url);
        ASSERT_TRUE(model.show()) << model.error().value_or("no error");
    }
};

}  // namespace oravi::test
