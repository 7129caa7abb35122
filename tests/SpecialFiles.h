// What may stand at a file's name besides a regular file, made in a test's own temporary folder
// (the device node by mknod there, never anything under /dev), with the words a refusal names it
// by; and what a folder holds, to see that nothing was created or replaced.
#pragma once

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace korvane::testing {

struct SpecialFile {
    std::string name;
    std::string path;
    std::string toldOnSave;  // what a saver's refusal says
    std::string toldOnRead;  // what a reader's refusal says
};

// Makes each in dir. The device node (the numbers of the null device) only where mknod is allowed.
inline std::vector<SpecialFile> makeSpecialFiles(const std::string& dir) {
    std::vector<SpecialFile> made;
    const auto at = [&](const char* name) { return dir + "/" + name; };
    if (::mkdir(at("folder").c_str(), 0755) == 0)
        made.push_back({"folder", at("folder"), "it is a folder", "it is a folder"});
    if (::mkfifo(at("fifo").c_str(), 0644) == 0) made.push_back({"FIFO", at("fifo"), "it is a FIFO", "it is a FIFO"});
    if (::mknod(at("device").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0)
        made.push_back({"device", at("device"), "it is a device", "it is a device"});
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, at("socket").c_str(), sizeof addr.sun_path - 1);
    if (s >= 0 && ::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
        made.push_back({"socket", at("socket"), "it is a socket", "it is a socket"});
    if (s >= 0) ::close(s);
    if (::symlink("nothing-here", at("dangling").c_str()) == 0)
        made.push_back({"dangling link", at("dangling"), "it is a link to nothing", "No such file or directory"});
    if (::symlink("fifo", at("link-to-fifo").c_str()) == 0)
        made.push_back({"link to a FIFO", at("link-to-fifo"), "it is a link to a FIFO", "it is a FIFO"});
    return made;
}

// Each name in dir with its inode, type and size (what lstat says).
inline std::map<std::string, std::string> folderContent(const std::string& dir) {
    std::map<std::string, std::string> content;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return content;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        ::lstat((dir + "/" + name).c_str(), &st);
        content[name] = std::to_string(st.st_ino) + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_size);
    }
    ::closedir(d);
    return content;
}

}  // namespace korvane::testing
