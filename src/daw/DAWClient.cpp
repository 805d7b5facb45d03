#include "daw/DAWClient.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "base/JSONParse.h"
#include "base/LossyUTF8.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "daw/ChildProcess.h"

namespace oravi {

namespace {

constexpr std::size_t replyBound = 33554432;

double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool isExecutableFile(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Writes to a pipe whose reader may have died: SIGPIPE is held back for this thread and consumed,
// so the write fails with EPIPE instead of ending the program.
void writeAll(int descriptor, const std::string& bytes) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    std::size_t done = 0;
    int failure = 0;
    while (done < bytes.size()) {
        const auto wrote = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (failure == EPIPE) {
        const timespec immediately{0, 0};
        while (::sigtimedwait(&pipeSignal, nullptr, &immediately) == SIGPIPE) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (failure != 0) throw PlatformError(failure, "write to", "quaverloom-cli");
}

}  // namespace

DAWClient::DAWClient(const std::filesystem::path& executable, std::chrono::milliseconds deadline)
    : deadline_(deadline) {
    require(isExecutableFile(executable), "找不到隨附的DAW匯入程式。",
            "The bundled DAW importer is missing.");
    auto input = makePipe();
    auto output = makePipe();
    process_ = spawnProcess(executable, {"mcp"}, input.read.get(), output.write.get(), -1);
    toUtility_ = std::move(input.write);
    fromUtility_ = std::move(output.read);
}

DAWClient::~DAWClient() {
    // Its input closed, the utility normally ends by itself; one that does not is stopped, and
    // either way it is reaped, so no zombie stays behind. The grace is short: a utility that has
    // not answered a request to end within it is hung, and a stopped import must end promptly.
    toUtility_.reset();
    process_.stop(std::chrono::seconds(1));
}

void DAWClient::send(const std::string& line) { writeAll(toUtility_.get(), line); }

std::string DAWClient::receiveLine() {
    const auto timedOut = [] { return uiText("DAW匯入逾時。", "The DAW import timed out."); };
    const double deadline = monotonicSeconds() + static_cast<double>(deadline_.count()) / 1000.0;
    char chunk[65536];
    while (buffer_.find('\n') == std::string::npos) {
        const double remaining = deadline - monotonicSeconds();
        require(remaining > 0, timedOut);
        pollfd watch{fromUtility_.get(), POLLIN, 0};
        const int left = static_cast<int>(remaining * 1000);
        const bool watched = tracker_ && tracker_->active();
        const int slice = watched ? std::min(left, 100) : left;
        const int ready = ::poll(&watch, 1, slice);
        // An interrupted wait starts again with the time that is really left, so signals can never
        // stretch the deadline.
        if (ready < 0 && errno == EINTR) {
            if (watched) tracker_->checkCancelled();
            continue;
        }
        if (ready == 0 && slice < left) {
            tracker_->checkCancelled();
            continue;
        }
        require(ready > 0, timedOut);
        ssize_t got;
        do {
            got = ::read(fromUtility_.get(), chunk, sizeof chunk);
        } while (got < 0 && errno == EINTR);
        if (got < 0) throwPlatformError("read from", "quaverloom-cli");
        require(got > 0, "DAW匯入程式提前結束。", "The DAW importer ended early.");
        buffer_.append(chunk, static_cast<std::size_t>(got));
        require(buffer_.size() <= replyBound, "DAW回應過大。", "The DAW reply is too large.");
    }
    const auto end = buffer_.find('\n');
    require(end != std::string::npos, "DAW回應不完整。", "The DAW reply is incomplete.");
    auto line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
}

namespace {

// The first string in `value` that is not UTF-8: a path below a folder named with other bytes.
const std::string* firstNonUTF8(const nlohmann::json& value) {
    if (value.is_string())
        return isValidUTF8(value.get_ref<const std::string&>()) ? nullptr
                                                                : &value.get_ref<const std::string&>();
    for (auto item = value.begin(); value.is_structured() && item != value.end(); ++item) {
        if (value.is_object() && !isValidUTF8(item.key())) return &item.key();
        if (const auto* found = firstNonUTF8(*item)) return found;
    }
    return nullptr;
}

}  // namespace

nlohmann::json DAWClient::tool(const std::string& name, const nlohmann::json& arguments) {
    // The utility speaks JSON, which holds only UTF-8: such a text cannot be said to it at all.
    if (const auto* text = firstNonUTF8(arguments)) {
        const auto shown = decodeUTF8Lossy(*text);
        throw ShowError(uiText("「" + shown + "」不是有效的UTF-8，無法交給DAW。",
                               "\"" + shown + "\" is not valid UTF-8 and cannot be given to the DAW."));
    }
    const auto id = ++sequence_;
    const nlohmann::json request{{"jsonrpc", "2.0"},
                                 {"id", id},
                                 {"method", "tools/call"},
                                 {"params", {{"name", name}, {"arguments", arguments}}}};
    send(request.dump() + "\n");
    return decodeReply(receiveLine(), id);
}

nlohmann::json DAWClient::decodeReply(const std::string& line, std::int64_t id) {
    const auto reply = parseJSON(line);

    const auto invalid = [] { return uiText("DAW回應格式無效。", "The DAW reply has an invalid format."); };
    require(reply.is_object(), invalid);
    const auto idField = reply.find("id");
    require(idField != reply.end() && idField->is_number_integer() && !idField->is_number_float() &&
                idField->get<std::int64_t>() == id &&
                !(idField->is_number_unsigned() && idField->get<std::uint64_t>() > INT64_MAX),
            invalid);
    const auto result = reply.find("result");
    require(result != reply.end() && result->is_object(), invalid);
    const auto content = result->find("content");
    require(content != result->end() && content->is_array(), invalid);
    for (const auto& item : *content) require(item.is_object(), invalid);
    require(!content->empty(), invalid);
    const auto text = content->front().find("text");
    require(text != content->front().end() && text->is_string(), invalid);
    const auto& answer = text->get_ref<const std::string&>();

    const auto isError = result->find("isError");
    if (isError == result->end() || !isError->is_boolean() || isError->get<bool>()) throw ShowError(answer);
    auto value = parseJSON(answer);
    return value.is_object() ? value : nlohmann::json::object();
}

nlohmann::json DAWClient::execute(const std::string& command, const nlohmann::json& params) {
    return tool("execute", {{"command", command}, {"params", params}});
}

}  // namespace oravi
