/*
 * Talks to the session server through liblo: the constructor opens a port and registers the
 * handlers, announce() introduces the program, and poll() receives messages and runs the matching
 * handler on the caller's thread. Handlers pass requests on to the host's Open, Save and ShowGui,
 * and answer opens and saves through reply(). A successful open stores pathPrefix_; until then a
 * save is refused and setDirty() sends nothing. Construction may stop halfway, which is why the
 * sending calls test valid() first.
 */
#include "app/NsmClient.h"

#include <lo/lo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "app/OscArgs.h"

namespace korvane {

namespace {
// Capabilities: unsaved state is reported, and the window may be hidden and shown.
constexpr const char* kCapabilities = ":dirty:optional-gui:";
// liblo reports its own errors (a port in use, a bad message) here rather than on stderr.
void quietErrors(int, const char*, const char*) {}
}  // namespace

// Each handler gets the NsmClient back through liblo's data pointer. Returning 0 tells liblo that
// the message is dealt with and need not be offered to further methods.
struct NsmClient::Osc {
    lo_server server = nullptr;
    lo_address nsm = nullptr;

    static NsmClient& client(void* data) { return *static_cast<NsmClient*>(data); }

    static int open(const char*, const char*, lo_arg** argv, int, lo_message, void* data) {
        NsmClient& c = client(data);
        const std::string prefix = oscString(argv[0]), clientId = oscString(argv[2]);
        // Open may replace this text, on success as well as on failure.
        std::string message = "Opened";
        bool ok = false;
        // A relative prefix such as "songs/a" is refused before the host is asked, so Open never
        // runs for it.
        if (prefix.empty() || prefix.front() != '/') message = "Not an absolute path: " + prefix;
        else if (!c.Open) message = "Nothing to open with";
        else ok = c.Open(prefix, clientId, message);
        // After a failed open pathPrefix_ still names the earlier session.
        if (ok) c.pathPrefix_ = prefix;
        c.reply("/nsm/client/open", ok, kErrBadProject, message);
        if (ok) {
            // What was just opened is what the session holds.
            c.dirty_ = false;
            // Makes the next setDirty() send its state, even when that is false.
            c.dirtySent_ = false;
        }
        return 0;
    }

    static int save(const char*, const char*, lo_arg**, int, lo_message, void* data) {
        NsmClient& c = client(data);
        std::string message = "Saved";
        // The chain stops at the first missing piece, so Save never runs before an open. dirty_ is
        // left alone: the server hears of the clean state when setDirty(false) is called.
        const bool ok = !c.pathPrefix_.empty() && c.Save && c.Save(message);
        if (c.pathPrefix_.empty()) message = "No session is open";
        c.reply("/nsm/client/save", ok, kErrSaveFailed, message);
        return 0;
    }

    static int reply(const char*, const char*, lo_arg** argv, int, lo_message, void* data) {
        NsmClient& c = client(data);
        // The first argument names the request being answered; answers to anything but the
        // announce are ignored.
        if (std::strcmp(oscString(argv[0]), "/nsm/server/announce") == 0) {
            c.announced_ = true;
            c.serverName_ = oscString(argv[2]);
            c.serverCapabilities_ = oscString(argv[3]);
        }
        return 0;
    }

    static int error(const char*, const char*, lo_arg** argv, int, lo_message, void* data) {
        NsmClient& c = client(data);
        if (std::strcmp(oscString(argv[0]), "/nsm/server/announce") == 0) c.announceError_ = oscString(argv[2]);
        return 0;
    }

    static int gui(const char* path, const char*, lo_arg**, int, lo_message, void* data) {
        NsmClient& c = client(data);
        const bool show = std::strcmp(path, "/nsm/client/show_optional_gui") == 0;
        // Without a callback no window can be shown, so the server is told it is hidden. With one,
        // reporting through guiShown() is left to the host.
        if (c.ShowGui) c.ShowGui(show);
        else c.guiShown(false);
        return 0;
    }
};

NsmClient::NsmClient(const std::string& url) : osc_(std::make_unique<Osc>()) {
    osc_->nsm = lo_address_new_from_url(url.c_str());
    if (osc_->nsm == nullptr) return;
    // Replies come back to the port the messages are sent from.
    osc_->server = lo_server_new_with_proto(nullptr, lo_address_get_protocol(osc_->nsm), quietErrors);
    if (osc_->server == nullptr) return;
    // The type strings settle what a handler may read: "sss" is what makes argv[0] to argv[2]
    // valid in open.
    lo_server_add_method(osc_->server, "/nsm/client/open", "sss", Osc::open, this);
    lo_server_add_method(osc_->server, "/nsm/client/save", "", Osc::save, this);
    lo_server_add_method(osc_->server, "/reply", "ssss", Osc::reply, this);
    lo_server_add_method(osc_->server, "/error", "sis", Osc::error, this);
    lo_server_add_method(osc_->server, "/nsm/client/show_optional_gui", "", Osc::gui, this);
    lo_server_add_method(osc_->server, "/nsm/client/hide_optional_gui", "", Osc::gui, this);
}

NsmClient::~NsmClient() {
    // Either pointer is null when the constructor returned early.
    if (osc_->server != nullptr) lo_server_free(osc_->server);
    if (osc_->nsm != nullptr) lo_address_free(osc_->nsm);
}

std::unique_ptr<NsmClient> NsmClient::fromEnvironment() {
    const char* url = std::getenv("NSM_URL");
    if (url == nullptr || *url == '\0') return nullptr;
    auto client = std::make_unique<NsmClient>(url);
    return client->valid() ? std::move(client) : nullptr;
}

bool NsmClient::valid() const { return osc_->nsm != nullptr && osc_->server != nullptr; }

int NsmClient::socketFd() const { return valid() ? lo_server_get_socket_fd(osc_->server) : -1; }

void NsmClient::announce(const std::string& applicationName, const std::string& executable) {
    if (!valid()) return;
    lo_send_from(osc_->nsm, osc_->server, LO_TT_IMMEDIATE, "/nsm/server/announce", "sssiii", applicationName.c_str(),
                 kCapabilities, executable.c_str(), kApiMajor, kApiMinor, static_cast<int>(::getpid()));
}

void NsmClient::poll() {
    if (!valid()) return;
    // Handlers run inside this call, and the loop ends once nothing more is waiting.
    while (lo_server_recv_noblock(osc_->server, 0) > 0) {
    }
}

void NsmClient::reply(const char* path, bool ok, int code, const std::string& message) {
    // Here path is the request being answered, sent as an argument; code goes out just with a
    // failure.
    if (ok) lo_send_from(osc_->nsm, osc_->server, LO_TT_IMMEDIATE, "/reply", "ss", path, message.c_str());
    else lo_send_from(osc_->nsm, osc_->server, LO_TT_IMMEDIATE, "/error", "sis", path, code, message.c_str());
}

void NsmClient::setDirty(bool dirty) {
    // dirty_ alone cannot tell whether the server has heard it, hence dirtySent_. After an open,
    // setDirty(false) sends is_clean once although dirty_ is already false; a second
    // setDirty(false) sends nothing.
    if (!valid() || pathPrefix_.empty() || (dirtySent_ && dirty == dirty_)) return;
    dirty_ = dirty;
    dirtySent_ = true;
    lo_send_from(osc_->nsm, osc_->server, LO_TT_IMMEDIATE, dirty ? "/nsm/client/is_dirty" : "/nsm/client/is_clean", "");
}

void NsmClient::guiShown(bool shown) {
    if (!valid()) return;
    lo_send_from(osc_->nsm, osc_->server, LO_TT_IMMEDIATE,
                 shown ? "/nsm/client/gui_is_shown" : "/nsm/client/gui_is_hidden", "");
}

}  // namespace korvane
