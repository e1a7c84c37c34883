#include "common/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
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

// True when `name` is what temporary_beside gives for a target named `target_name`.
bool is_temporary_of(std::string_view name, std::string_view target_name) {
    constexpr std::size_t Suffix = 1 + 16 + 4; // ".", 16 hexadecimal digits, ".tmp"
    if (name.size() != target_name.size() + Suffix || !name.starts_with(target_name) ||
        !name.ends_with(".tmp"))
        return false;
    const std::string_view middle = name.substr(target_name.size(), Suffix - 4);
    return middle[0] == '.' && middle.find_first_not_of("0123456789abcdef", 1) == std::string_view::npos;
}

// Removes the temporary files that an earlier write of `target` left behind when the program
// was stopped in the middle; nothing else in the folder is touched.
void remove_stale_temporaries(const fs::path& target) {
    const std::string target_name = target.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec),
         end;
         !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (is_temporary_of(it->path().filename().string(), target_name) && it->is_regular_file(type_ec))
            ::unlink(it->path().c_str());
    }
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
    return write_files_atomic(files, [](const fs::path& from, const fs::path& to) {
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    });
}

Status write_files_atomic(const std::vector<FileContent>& files, const RenameFile& rename_file) {
    // A folder in a target's place would fail only at its rename, after earlier targets are
    // replaced; refuse before anything changes so the set stays whole.
    for (const auto& file : files) {
        std::error_code ec;
        if (fs::is_directory(file.path, ec))
            return Error{"Cannot write \"" + path_text(file.path) + "\": a folder has that name; remove it."};
    }
    for (const auto& file : files)
        remove_stale_temporaries(file.path);

    std::vector<fs::path> temps;
    auto discard = [&](std::size_t from) {
        for (std::size_t k = from; k < temps.size(); ++k)
            ::unlink(temps[k].c_str());
    };
    for (const auto& file : files) {
        fs::path tmp = temporary_beside(file.path);
        if (Status s = write_new_file(tmp, file.path, file.bytes); !s) {
            discard(0);
            return s;
        }
        temps.push_back(std::move(tmp));
    }

    // Each replaced file but the last stays under a temporary name until the whole set is in
    // place, so that a failed rename can put the earlier ones back.
    struct Replaced {
        fs::path target;
        std::optional<fs::path> old; ///< the previous file, or nothing when there was none
    };
    std::vector<Replaced> replaced;
    auto put_back = [&]() -> std::string {
        std::string trouble;
        for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
            const int err =
                it->old ? rename_file(*it->old, it->target) : (::unlink(it->target.c_str()) == 0 ? 0 : errno);
            if (err != 0)
                trouble += " \"" + path_text(it->target) + "\" could not be put back (" + why(err) + ")" +
                           (it->old ? "; its previous content is in \"" + path_text(*it->old) + "\"." : ".");
        }
        return trouble.empty() && !replaced.empty() ? " Every file already replaced was put back." : trouble;
    };
    auto fail = [&](std::size_t i, int err) -> Status {
        const std::string restored = put_back();
        discard(i);
        return Error{file_error("replace", files[i].path, err).message + restored};
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path& target = files[i].path;
        std::optional<fs::path> old;
        struct stat st;
        if (i + 1 < files.size() && ::lstat(target.c_str(), &st) == 0) {
            old = temporary_beside(target);
            if (const int err = rename_file(target, *old); err != 0)
                return fail(i, err);
        }
        if (const int err = rename_file(temps[i], target); err != 0) {
            if (old)
                replaced.push_back({target, old});
            return fail(i, err);
        }
        replaced.push_back({target, std::move(old)});
    }
    for (const Replaced& r : replaced)
        if (r.old)
            ::unlink(r.old->c_str());
    return Status::success();
}

} // namespace kt
