#include "common/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kt {

namespace fs = std::filesystem;

bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string path_text(const fs::path& path) {
    return path.string();
}

namespace {

std::string why(int err) {
    return std::strerror(err);
}

Error file_error(const char* action, const fs::path& path, int err) {
    return Error{std::string("Cannot ") + action + " \"" + path_text(path) + "\": " + why(err)};
}

fs::path temporary_beside(const fs::path& target) {
    static std::mt19937_64 gen{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(gen()));
    fs::path tmp = target;
    tmp += suffix;
    return tmp;
}

// Writes `bytes` to a new file at `tmp` and flushes it to the disk.
Status write_new_file(const fs::path& tmp, const fs::path& target, std::string_view bytes) {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return file_error("create a file in the folder of", target, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return file_error("write", target, err);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return file_error("write", target, err);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return file_error("write", target, err);
    }
    return Status::success();
}

} // namespace

Error too_large(const fs::path& path, std::uintmax_t size, std::size_t max_bytes) {
    return Error{"\"" + path_text(path) + "\" was not read: it is " + std::to_string(size) +
                 " bytes long, far more than a valid one can be (at most " + std::to_string(max_bytes) +
                 " bytes)."};
}

Result<std::string> read_file(const fs::path& path, std::size_t max_bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return file_error("read", path, errno);
    // The size is asked of the open file; a file that grows meanwhile (or a device that never
    // ends) is stopped once it passes the limit.
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
        std::fclose(f);
        return too_large(path, static_cast<std::uintmax_t>(st.st_size), max_bytes);
    }
    std::string out;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (n > max_bytes - out.size()) {
            std::fclose(f);
            return too_large(path, out.size() + n, max_bytes);
        }
        out.append(buf, n);
    }
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed)
        return file_error("read", path, err);
    return out;
}

Status write_file_atomic(const fs::path& path, std::string_view bytes) {
    return write_files_atomic({FileContent{path, bytes}});
}

Status write_files_atomic(const std::vector<FileContent>& files) {
    // A folder in a target's place would fail only at its rename, after earlier targets are
    // replaced; refuse before anything changes so the set stays whole.
    for (const auto& file : files) {
        std::error_code ec;
        if (fs::is_directory(file.path, ec))
            return Error{"Cannot write \"" + path_text(file.path) + "\": a folder has that name; remove it."};
    }
    std::vector<fs::path> temps;
    auto discard = [&] {
        for (const auto& t : temps)
            ::unlink(t.c_str());
    };
    for (const auto& file : files) {
        fs::path tmp = temporary_beside(file.path);
        if (Status s = write_new_file(tmp, file.path, file.bytes); !s) {
            discard();
            return s;
        }
        temps.push_back(std::move(tmp));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(temps[i].c_str(), files[i].path.c_str()) != 0) {
            const int err = errno;
            for (std::size_t k = i; k < temps.size(); ++k)
                ::unlink(temps[k].c_str());
            return file_error("replace", files[i].path, err);
        }
    }
    return Status::success();
}

} // namespace kt
