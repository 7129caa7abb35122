// A client of a session manager that speaks the NSM protocol over OSC: it announces the program
// to the server named by NSM_URL, opens and saves the instrument's state where the server says,
// tells it whether there are unsaved changes, and shows or hides the window when asked.
// User-interface thread only: waiting messages are handled by poll() when socketFd() is readable.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace korvane {

class NsmClient {
public:
    static constexpr int kApiMajor = 1;
    static constexpr int kApiMinor = 2;
    // Error codes of the protocol the client may answer with.
    static constexpr int kErrGeneral = -1;
    static constexpr int kErrBadProject = -9;
    static constexpr int kErrCreateFailed = -10;
    static constexpr int kErrSaveFailed = -16;

    // The server at url (an OSC URL, "osc.udp://host:port/"). Nothing is sent until announce().
    explicit NsmClient(const std::string& url);
    ~NsmClient();
    NsmClient(const NsmClient&) = delete;
    NsmClient& operator=(const NsmClient&) = delete;

    // The environment's NSM_URL, or null when it is unset, empty or not a usable address.
    static std::unique_ptr<NsmClient> fromEnvironment();

    bool valid() const;
    // Readable when messages wait for poll().
    int socketFd() const;

    // Announces the program ("Korvane", "korvane", this process) with the capabilities it has.
    void announce(const std::string& applicationName, const std::string& executable);
    // Handles every message waiting, without blocking.
    void poll();

    // ---- what the server asks for; each returns false with a message when it failed ----
    // Open (or begin) the session's state: pathPrefix is where its files go, without extension.
    std::function<bool(const std::string& pathPrefix, const std::string& clientId, std::string& message)> Open;
    std::function<bool(std::string& message)> Save;
    // Show (true) or hide the window; the client then tells the server what it did.
    std::function<void(bool show)> ShowGui;

    // The server acknowledged the announce; its name, and whether it can ask for the window.
    bool announced() const { return announced_; }
    const std::string& serverName() const { return serverName_; }
    // An /error the server answered the announce with ("" when none).
    const std::string& announceError() const { return announceError_; }
    // The session opened last ("" before the first open).
    const std::string& pathPrefix() const { return pathPrefix_; }

    // Unsaved changes: sent to the server whenever the answer changes.
    void setDirty(bool dirty);
    // The window was shown or hidden (by the user or when asked).
    void guiShown(bool shown);

private:
    struct Osc;  // the liblo server and the server's address, and the message handlers
    friend struct Osc;
    void reply(const char* path, bool ok, int code, const std::string& message);

    std::unique_ptr<Osc> osc_;
    bool announced_ = false;
    bool dirty_ = false, dirtySent_ = false;
    std::string serverName_, serverCapabilities_, announceError_, pathPrefix_;
};

}  // namespace korvane
