// The session client against a small OSC peer of our own that plays the session server's side
// of the protocol: the announce and its answer, open, save, unsaved state and the window.
#include <gtest/gtest.h>
#include <lo/lo.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "app/NsmClient.h"
#include "tests/app/NsmPeer.h"

namespace korvane {
namespace {

using testing::NsmPeer;

// The peer can send nothing until a client has written to it, because it takes the address from
// the last message received. The announce therefore has to arrive first, and the wait runs both
// sides in turn.
TEST(NsmClient, AnnouncesItselfAndLearnsTheServersAnswer) {
    NsmPeer server;
    NsmClient client(server.url());
    ASSERT_TRUE(client.valid());
    client.announce("Korvane", "korvane");
    const NsmPeer::Message* a = server.waitFor("/nsm/server/announce", client);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->types, "sssiii");
    EXPECT_EQ(a->strings, (std::vector<std::string>{"Korvane", ":dirty:optional-gui:", "korvane"}));
    EXPECT_EQ(a->ints, (std::vector<int>{1, 2, static_cast<int>(::getpid())}));
    // Sending the announce does not make the client announced; that takes the server's reply.
    EXPECT_FALSE(client.announced());
    // The reply names the message it answers, then gives a greeting, the server's name and its
    // capabilities; the third string, "Peer", is what serverName returns.
    server.send("/reply", "ssss", {"/nsm/server/announce", "Howdy", "Peer", ":server-control:"});
    EXPECT_TRUE(server.until([&] { return client.announced(); }, client));
    EXPECT_EQ(client.serverName(), "Peer");

    // A refused announce is kept for the program to say.
    NsmClient refused(server.url());
    // This announce makes the peer replace the stored address, so the error below goes to this
    // client and not to the first one.
    refused.announce("Korvane", "korvane");
    ASSERT_NE(server.waitFor("/nsm/server/announce", refused), nullptr);
    server.send("/error", "sis", {"/nsm/server/announce", "-4", "Incompatible API version"});
    EXPECT_TRUE(server.until([&] { return !refused.announceError().empty(); }, refused));
    EXPECT_FALSE(refused.announced());
}

TEST(NsmClient, OpensAndSavesWhereTheServerSaysAndAnswersEach) {
    NsmPeer server;
    NsmClient client(server.url());
    std::vector<std::string> opened;
    int saves = 0;
    bool saveFails = false;
    // The return value selects the answer, /reply or /error, and message supplies the error's
    // text. Recording each call shows later which requests got as far as this callback.
    client.Open = [&](const std::string& prefix, const std::string& id, std::string& message) {
        opened.push_back(prefix + "|" + id);
        if (prefix.find("broken") != std::string::npos) {
            message = "Could not read it";
            return false;
        }
        return true;
    };
    // Counts attempts, failed ones included, so the total at the end is 2: one good save and one
    // with the disk full.
    client.Save = [&](std::string& message) {
        ++saves;
        if (saveFails) message = "Disk full";
        return !saveFails;
    };
    client.announce("Korvane", "korvane");
    ASSERT_NE(server.waitFor("/nsm/server/announce", client), nullptr);

    // Save before any open has nothing to save into.
    server.send("/nsm/client/save", "", {});
    // The pointer leads into the peer's vector, which may move its elements when another message
    // is recorded, so the fields are read before the next wait.
    const NsmPeer::Message* e = server.waitFor("/error", client);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->strings[0], "/nsm/client/save");
    EXPECT_EQ(saves, 0);

    struct Case {
        std::string prefix;
        const char* answer;
        const char* message;
    };
    const Case cases[] = {
        {"/sessions/song/Korvane.nABCD", "/reply", "Opened"},
        {"/sessions/broken/Korvane.nABCD", "/error", "Could not read it"},
        {"relative/Korvane.nABCD", "/error", "Not an absolute path: relative/Korvane.nABCD"},
    };
    for (const Case& c : cases) {
        server.send("/nsm/client/open", "sss", {c.prefix, "Song", "nABCD"});
        // A wrong kind of answer shows up as null after three seconds, since the wait looks for
        // one path and passes over messages of others.
        const NsmPeer::Message* r = server.waitFor(c.answer, client);
        ASSERT_NE(r, nullptr) << c.prefix;
        EXPECT_EQ(r->strings[0], "/nsm/client/open");
        EXPECT_EQ(r->strings.back(), c.message);
    }
    // Two entries for three requests: the relative path is refused before Open is called.
    EXPECT_EQ(opened, (std::vector<std::string>{"/sessions/song/Korvane.nABCD|nABCD", "/sessions/broken/Korvane.nABCD|nABCD"}));
    EXPECT_EQ(client.pathPrefix(), "/sessions/song/Korvane.nABCD") << "a failed open leaves the last good one";

    server.send("/nsm/client/save", "", {});
    const NsmPeer::Message* r = server.waitFor("/reply", client);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->strings, (std::vector<std::string>{"/nsm/client/save", "Saved"}));
    saveFails = true;
    server.send("/nsm/client/save", "", {});
    e = server.waitFor("/error", client);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ints, std::vector<int>{NsmClient::kErrSaveFailed});
    EXPECT_EQ(e->strings.back(), "Disk full");
    EXPECT_EQ(saves, 2);
}

TEST(NsmClient, ReportsUnsavedStateOnceEachChangeAndShowsOrHidesTheWindow) {
    NsmPeer server;
    NsmClient client(server.url());
    client.Open = [](const std::string&, const std::string&, std::string&) { return true; };
    std::vector<bool> asked;
    client.ShowGui = [&](bool show) {
        // The callback passes the outcome back through guiShown, and the waits below expect the
        // matching gui_is_hidden or gui_is_shown.
        asked.push_back(show);
        client.guiShown(show);
    };
    client.announce("Korvane", "korvane");
    ASSERT_NE(server.waitFor("/nsm/server/announce", client), nullptr);
    client.setDirty(true);  // no session yet: nothing to tell
    server.send("/nsm/client/open", "sss", {"/s/Korvane.nA", "S", "nA"});
    ASSERT_NE(server.waitFor("/reply", client), nullptr);

    // A repeated value sends nothing: true, true, false, false, true comes out as dirty, clean,
    // dirty.
    for (bool d : {true, true, false, false, true}) client.setDirty(d);
    // A surplus message could still be on its way, and no single wait would reveal it, so both
    // sides run for twenty rounds before the list is compared.
    server.drain(client);
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/nsm/client/is_dirty", "/nsm/client/is_clean",
                                                        "/nsm/client/is_dirty"}));
    // Marks the three reports as taken, so the waits below look at newer messages.
    server.clear();

    server.send("/nsm/client/hide_optional_gui", "", {});
    ASSERT_NE(server.waitFor("/nsm/client/gui_is_hidden", client), nullptr);
    server.send("/nsm/client/show_optional_gui", "", {});
    ASSERT_NE(server.waitFor("/nsm/client/gui_is_shown", client), nullptr);
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
}

TEST(NsmClient, NoServerNamedMeansNoClient) {
    // An empty value, a malformed one and, after the loop, a missing variable all give null.
    // Unsetting it also keeps the malformed value away from later tests in this process.
    for (const char* url : {"", "not a url"}) {
        ::setenv("NSM_URL", url, 1);
        EXPECT_EQ(NsmClient::fromEnvironment(), nullptr) << url;
    }
    ::unsetenv("NSM_URL");
    EXPECT_EQ(NsmClient::fromEnvironment(), nullptr);
}

}  // namespace
}  // namespace korvane
