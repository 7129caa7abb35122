// The session server's side of the NSM protocol, as much as a test needs: receives what a client
// sends, records it, and sends the server's messages to the client that last wrote.
#pragma once

#include <lo/lo.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/NsmClient.h"
#include "app/OscArgs.h"

namespace korvane::testing {

class NsmPeer {
public:
    struct Message {
        std::string path, types;
        std::vector<std::string> strings;
        std::vector<int> ints;
    };

    NsmPeer() {
        server_ = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);
        lo_server_add_method(server_, nullptr, nullptr, &NsmPeer::record, this);
    }
    ~NsmPeer() {
        if (client_ != nullptr) lo_address_free(client_);
        lo_server_free(server_);
    }
    NsmPeer(const NsmPeer&) = delete;
    NsmPeer& operator=(const NsmPeer&) = delete;

    std::string url() const {
        char* u = lo_server_get_url(server_);
        std::string s = u;
        free(u);
        return s;
    }

    // Sends to the client; strings of an "i" are numbers.
    void send(const char* path, const std::string& types, const std::vector<std::string>& args) {
        lo_message m = lo_message_new();
        for (size_t i = 0; i < types.size(); ++i) {
            if (types[i] == 'i') lo_message_add_int32(m, std::stoi(args[i]));
            else lo_message_add_string(m, args[i].c_str());
        }
        lo_send_message_from(client_, server_, path, m);
        lo_message_free(m);
    }

    // What lets the client side run: its poll(), or an application's event loop.
    using Pump = std::function<void()>;

    // Runs both sides until pred holds or three seconds have passed.
    bool until(const std::function<bool()>& pred, const Pump& pump) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            lo_server_recv_noblock(server_, 5);
            pump();
        }
        return true;
    }
    bool until(const std::function<bool()>& pred, NsmClient& client) {
        return until(pred, [&client] { client.poll(); });
    }
    const Message* waitFor(const std::string& path, NsmClient& client) {
        return waitFor(path, [&client] { client.poll(); });
    }
    void drain(NsmClient& client) { drain([&client] { client.poll(); }); }
    // The first message of path not yet taken, waiting for it; null when none comes.
    const Message* waitFor(const std::string& path, const Pump& pump) {
        const Message* found = nullptr;
        until(
            [&] {
                for (size_t i = taken_; i < received_.size(); ++i)
                    if (received_[i].path == path) {
                        found = &received_[i];
                        taken_ = i + 1;
                        return true;
                    }
                return false;
            },
            pump);
        return found;
    }
    // Everything already sent has arrived.
    void drain(const Pump& pump) {
        for (int i = 0; i < 20; ++i) {
            pump();
            lo_server_recv_noblock(server_, 10);
        }
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> p;
        for (size_t i = taken_; i < received_.size(); ++i) p.push_back(received_[i].path);
        return p;
    }
    void clear() { taken_ = received_.size(); }

private:
    static int record(const char* path, const char* types, lo_arg** argv, int argc, lo_message msg, void* self) {
        auto& peer = *static_cast<NsmPeer*>(self);
        Message m{path, types ? types : "", {}, {}};
        for (int i = 0; i < argc; ++i) {
            if (types[i] == 's') m.strings.emplace_back(oscString(argv[i]));
            else if (types[i] == 'i') m.ints.push_back(oscInt(argv[i]));
        }
        if (lo_address src = lo_message_get_source(msg)) {
            if (peer.client_ != nullptr) lo_address_free(peer.client_);
            peer.client_ = lo_address_new(lo_address_get_hostname(src), lo_address_get_port(src));
        }
        peer.received_.push_back(std::move(m));
        return 0;
    }

    lo_server server_;
    lo_address client_ = nullptr;
    std::vector<Message> received_;
    size_t taken_ = 0;
};

}  // namespace korvane::testing
