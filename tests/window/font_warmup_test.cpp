// SPDX-License-Identifier: MIT
// The window does not wait for the font configuration warm-up: its first font request may read
// the configuration while the warm-up thread is still reading it.
#include "window/font_warmup.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

int InstalledFonts() {
    FcPattern* everything = FcPatternCreate();
    FcObjectSet* families = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, everything, families);
    const int count = fonts != nullptr ? fonts->nfont : 0;
    if (fonts != nullptr) {
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(families);
    FcPatternDestroy(everything);
    return count;
}

} // namespace

// Whichever thread finishes first, one configuration is kept and it lists the installed fonts;
// the other is freed once (the sanitizers see a double free or a leak). Each round starts from
// an unread configuration.
TEST(FontWarmUpTest, AFirstFontRequestBesideTheWarmUpFindsTheFonts) {
    for (int round = 0; round < 20; ++round) {
        std::jthread warmUp = WarmUpFontConfiguration();
        ASSERT_TRUE(FcInit());
        EXPECT_GT(InstalledFonts(), 0) << "round " << round;
        warmUp.join();
        EXPECT_GT(InstalledFonts(), 0) << "round " << round;
        FcFini();
    }
}
