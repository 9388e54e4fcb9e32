/*
 * Tests NotificationCenter. observe() returns a token whose lifetime is the registration, and
 * post() calls a name's observers in registration order. A post copes with callbacks that drop
 * tokens, register observers or post again. Observers given a sender hear only that sender's
 * posts, while those with none or nullptr hear every post of the name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"

namespace kit {
namespace {

TEST(NotificationCenter, ObserversHearTheirNameWhileTheTokenLives) {
    NotificationCenter center;
    std::vector<std::string> heard;
    auto first = center.observe("tick", [&] { heard.push_back("first"); });
    auto second = center.observe("tick", [&] { heard.push_back("second"); });
    auto other = center.observe("tock", [&] { heard.push_back("other"); });

    center.post("tick");
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));

    heard.clear();
    // Resetting the token unregisters at once; posting a name nobody observes calls nothing.
    first.reset();
    center.post("tick");
    center.post("nobody");
    EXPECT_EQ(heard, (std::vector<std::string>{"second"}));

    heard.clear();
    auto copy = second;  // a shared token keeps the observer until the last copy goes
    second.reset();
    center.post("tick");
    copy.reset();
    center.post("tick");
    EXPECT_EQ(heard, (std::vector<std::string>{"second"}));
}

TEST(NotificationCenter, PostingSurvivesObserversChangingTheList) {
    NotificationCenter center;
    std::vector<std::string> heard;
    NotificationCenter::Token self, later, added;
    // Declared before registering so the callbacks can reach tokens that are only filled in later.
    self = center.observe("n", [&] {
        heard.push_back("self");
        self.reset();  // drops its own registration mid-call
    });
    auto remover = center.observe("n", [&] {
        heard.push_back("remover");
        later.reset();
        // The check keeps the second post from registering yet another observer.
        if (!added) added = center.observe("n", [&] { heard.push_back("added"); });
    });
    later = center.observe("n", [&] { heard.push_back("later"); });

    center.post("n");
    // self runs and unregisters; remover drops later before later's turn, so later is skipped;
    // added only joins afterwards.
    EXPECT_EQ(heard, (std::vector<std::string>{"self", "remover"}))
        << "a removed observer is skipped, an added one waits for the next post";
    heard.clear();
    center.post("n");
    // self and later are gone, and added now runs after remover.
    EXPECT_EQ(heard, (std::vector<std::string>{"remover", "added"}));
}

TEST(NotificationCenter, ReentrantPostsAndTokensOutlivingTheirCenter) {
    NotificationCenter::Token survivor;
    int depth = 0;
    {
        NotificationCenter center;
        survivor = center.observe("again", [&] {
            // Each call posts again from inside the running post, nesting three posts before the
            // count stops.
            if (++depth < 3) center.post("again");
        });
        center.post("again");
        EXPECT_EQ(depth, 3);
    }
    survivor.reset();  // the center is gone; dropping the token is harmless

    int shared = 0;
    // The shared center is process-wide; the token keeps this observer registered only until the
    // test ends.
    auto token = NotificationCenter::shared().observe(kApplicationDidBecomeActive, [&] { ++shared; });
    NotificationCenter::shared().post(kApplicationDidBecomeActive);
    EXPECT_EQ(shared, 1);
}

TEST(NotificationCenter, ASendersObserversHearOnlyItsPosts) {
    NotificationCenter center;
    // Only the addresses matter; two distinct objects give two distinct senders.
    const int first = 0, second = 0;
    std::vector<std::string> heard;
    auto ofFirst = center.observe("changed", &first, [&] { heard.push_back("first"); });
    auto ofAny = center.observe("changed", [&] { heard.push_back("any"); });
    // A nullptr sender behaves like none and hears all three posts.
    auto nullSender = center.observe("changed", nullptr, [&] { heard.push_back("null"); });

    center.post("changed", &first);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "any", "null"}));
    heard.clear();
    center.post("changed", &second);
    EXPECT_EQ(heard, (std::vector<std::string>{"any", "null"}));
    heard.clear();
    center.post("changed");
    EXPECT_EQ(heard, (std::vector<std::string>{"any", "null"})) << "a post without a sender is no sender's";
}

}  // namespace
}  // namespace kit
