// quaverloom-cli: our stand-in for the DAW's command-line utility. Started as "quaverloom-cli mcp",
// it reads one JSON-RPC request per line on standard input and writes one reply per line on
// standard output. The tools are "execute" (a DAW command with its parameters) and
// "inspect_session"; answers travel as JSON text in the first content item, failures as that
// item's plain text with "isError" true. The project lives in memory until "session.save" writes it.
#include <cstdio>
#include <iostream>
#include <string>

#include "Session.h"

namespace {

using nlohmann::json;
using oravi::quaverloom::Session;

void answer(const json& reply) {
    const auto line = reply.dump() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

json protocolError(const json& id, int code, const std::string& message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

json toolResult(const json& id, const std::string& text, bool isError) {
    return {{"jsonrpc", "2.0"},
            {"id", id},
            {"result", {{"content", {{{"type", "text"}, {"text", text}}}}, {"isError", isError}}}};
}

json call(Session& session, const json& params) {
    const auto name = params.at("name").get<std::string>();
    const auto arguments = params.value("arguments", json::object());
    if (name == "execute") {
        if (!arguments.is_object() || !arguments.contains("command") || !arguments["command"].is_string())
            throw oravi::quaverloom::CommandError("The tool \"execute\" needs a \"command\" string.");
        return session.execute(arguments["command"].get<std::string>(),
                               arguments.value("params", json::object()));
    }
    if (name == "inspect_session") return session.inspect(arguments);
    throw oravi::quaverloom::CommandError("Unknown tool \"" + name + "\".");
}

void serve(Session& session, const std::string& line) {
    json request;
    try {
        request = json::parse(line);
    } catch (const json::exception&) {
        answer(protocolError(nullptr, -32700, "Parse error"));
        return;
    }
    if (!request.is_object() || !request.contains("method") || !request["method"].is_string()) {
        answer(protocolError(request.is_object() ? request.value("id", json()) : json(), -32600,
                             "Invalid request"));
        return;
    }
    if (!request.contains("id")) return;  // a notification: nothing to answer
    const auto& id = request["id"];
    if (request["method"] != "tools/call") {
        answer(protocolError(id, -32601, "Method not found"));
        return;
    }
    const auto params = request.value("params", json());
    if (!params.is_object() || !params.contains("name") || !params["name"].is_string()) {
        answer(protocolError(id, -32602, "Invalid params"));
        return;
    }
    try {
        answer(toolResult(id, call(session, params).dump(), false));
    } catch (const std::exception& error) {
        answer(toolResult(id, error.what(), true));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) != "mcp") {
        std::fprintf(stderr,
                     "usage: quaverloom-cli mcp\n"
                     "Serves DAW tool calls as JSON-RPC lines on standard input and output.\n");
        return 2;
    }
    Session session;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        serve(session, line);
    }
    return 0;
}
