// Runs a function on a thread of its own without the capabilities that let root read and write
// any file, so a folder without write permission means the same to a test run as root (as CI
// may be) as to a user. Capabilities belong to a thread, so the rest of the test keeps its own.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace korvane::test {

template <class Fn>
void withoutRootOverride(Fn fn) {
    std::thread t([&fn] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) == 0) {
            for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                data[cap / 32].effective &= ~(1u << (cap % 32));
            ::syscall(SYS_capset, &header, data);
        }
        fn();
    });
    t.join();
}

}  // namespace korvane::test
