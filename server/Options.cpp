#include "server/Options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <functional>
#include <string_view>

namespace {

using Setter = std::function<bool(ServerOptions&, const std::string&)>;

struct OptionRow {
    const char* name;
    const char* value;  // shown in the help; nullptr for a flag
    const char* help;
    Setter set;
};

bool ReadNumber(const std::string& text, long long low, long long high, long long& out)
{
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

template <typename T>
Setter Number(T ServerOptions::*field, long long low, long long high, long long scale = 1)
{
    return [=](ServerOptions& o, const std::string& text) {
        long long value = 0;
        if (!ReadNumber(text, low, high, value))
            return false;
        o.*field = static_cast<T>(value * scale);
        return true;
    };
}

template <typename T>
Setter ServiceNumber(T api::ServiceConfig::*field, long long low, long long high, long long scale = 1)
{
    return [=](ServerOptions& o, const std::string& text) {
        long long value = 0;
        if (!ReadNumber(text, low, high, value))
            return false;
        o.service.*field = static_cast<T>(value * scale);
        return true;
    };
}

template <typename T>
Setter ThrottleNumber(T api::ThrottlePolicy::*field, long long low, long long high, long long scale = 1)
{
    return [=](ServerOptions& o, const std::string& text) {
        long long value = 0;
        if (!ReadNumber(text, low, high, value))
            return false;
        o.service.throttle.*field = static_cast<T>(value * scale);
        return true;
    };
}

Setter Text(std::string ServerOptions::*field)
{
    return [=](ServerOptions& o, const std::string& text) {
        o.*field = text;
        return !text.empty();
    };
}

Setter List(std::vector<std::string> ServerOptions::*field)
{
    return [=](ServerOptions& o, const std::string& text) {
        (o.*field).push_back(text);
        return !text.empty();
    };
}

const std::vector<OptionRow>& Rows()
{
    static const std::vector<OptionRow> rows = {
        {"--data", "DIR", "data folder: marquelin.db, outbox/, generated certificate (required)",
         Text(&ServerOptions::dataDir)},
        {"--listen", "ADDR", "address of both listeners (127.0.0.1)", Text(&ServerOptions::listen)},
        {"--https-port", "N", "web service port, 0 for any free one (8443)",
         Number(&ServerOptions::httpsPort, 0, 65535)},
        {"--relay-port", "N", "relay port, 0 for any free one (50556)", Number(&ServerOptions::relayPort, 0, 65535)},
        {"--tls-cert", "FILE", "certificate chain (PEM); with --tls-key", Text(&ServerOptions::tlsCert)},
        {"--tls-key", "FILE", "private key (PEM)", Text(&ServerOptions::tlsKey)},
        {"--host", "NAME", "name or address in the generated certificate (repeatable)", List(&ServerOptions::hosts)},
        {"--latest-build", "N", "newest program build /versao.php offers (116)",
         ServiceNumber(&api::ServiceConfig::latestBuild, 0, 1000000)},
        {"--min-build", "N", "oldest program build allowed to run (116)",
         ServiceNumber(&api::ServiceConfig::minBuild, 0, 1000000)},
        {"--smtp", "URL", "send mail through this SMTP server (smtp://host:587, smtps://user:pass@host)",
         Text(&ServerOptions::smtpUrl)},
        {"--mail-from", "ADDR", "sender of the activation mail", Text(&ServerOptions::mailFrom)},
        {"--trusted-proxy", "ADDR", "believe X-Forwarded-For from this peer (repeatable)",
         List(&ServerOptions::trustedProxies)},
        {"--code-ttl", "S", "lifetime of an unused support code, seconds (600)",
         ServiceNumber(&api::ServiceConfig::codeTtlMs, 1, 86400, 1000)},
        {"--activation-ttl", "S", "lifetime of an activation code, seconds (1800)",
         ServiceNumber(&api::ServiceConfig::activationTtlMs, 60, 7 * 86400, 1000)},
        {"--activation-tries", "N", "wrong tries that end an activation code (5)",
         ServiceNumber(&api::ServiceConfig::activationTries, 1, 100)},
        {"--mail-interval", "S", "least time between two mails to one address, seconds (30)",
         ServiceNumber(&api::ServiceConfig::mailIntervalMs, 0, 86400, 1000)},
        {"--throttle-free", "N", "failures per key before delays start (3)",
         ThrottleNumber(&api::ThrottlePolicy::freeFailures, 0, 1000)},
        {"--throttle-delay-ms", "N", "first delay, doubled per further failure (1000)",
         ThrottleNumber(&api::ThrottlePolicy::baseDelayMs, 1, 3600000)},
        {"--throttle-hard", "N", "failures that lock a key, right answers included (10)",
         ThrottleNumber(&api::ThrottlePolicy::hardLimit, 1, 10000)},
        {"--throttle-lockout", "S", "how long a lock lasts and failures are remembered, seconds (900)",
         ThrottleNumber(&api::ThrottlePolicy::lockoutMs, 1, 7 * 86400, 1000)},
        {"--max-connections", "N", "open HTTPS connections at most (10000)",
         [](ServerOptions& o, const std::string& t) {
             long long v = 0;
             return ReadNumber(t, 1, 1000000, v) && (o.http.maxConnections = static_cast<std::size_t>(v), true);
         }},
        {"--max-body", "BYTES", "largest request body (16384)",
         [](ServerOptions& o, const std::string& t) {
             long long v = 0;
             return ReadNumber(t, 256, 1 << 20, v) && (o.http.bodyBytes = static_cast<std::size_t>(v), true);
         }},
        {"--config", "FILE", "more options from FILE, one a line: \"https-port 443\"; '#' starts a comment line",
         nullptr},
        {"--help", nullptr, "this text", nullptr},
    };
    return rows;
}

std::string HelpText()
{
    std::string text = "usage: marquelin-server --data DIR [options]\n";
    for (const OptionRow& row : Rows()) {
        std::string left = std::string("  ") + row.name + (row.value ? std::string(" ") + row.value : "");
        left.resize(std::max<std::size_t>(left.size() + 1, 26), ' ');
        text += left + row.help + "\n";
    }
    return text;
}

const OptionRow* FindRow(std::string_view name)
{
    for (const OptionRow& row : Rows()) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

// Sets one option of the table; the error, or "" when it took.
std::string Apply(ServerOptions& options, const OptionRow& row, const std::string& value)
{
    return row.set(options, value) ? std::string() : std::string("bad value for ") + row.name + ": " + value;
}

std::string Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

// A line of a --config file: "name value", "name = value" or "--name value".
std::string ApplyLine(ServerOptions& options, std::string_view line)
{
    const std::string text = Trim(line);
    if (text.empty() || text[0] == '#')
        return {};
    const std::size_t end = std::min(text.find_first_of(" \t="), text.size());
    std::string name = text.substr(0, end);
    std::string value = Trim(std::string_view(text).substr(end));
    if (!value.empty() && value[0] == '=')
        value = Trim(std::string_view(value).substr(1));
    if (name.rfind("--", 0) != 0)
        name = "--" + name;
    const OptionRow* row = FindRow(name);
    if (!row || !row->set)  // --help and --config belong to the command line
        return "unknown option " + name;
    if (value.empty())
        return name + " needs a value";
    return Apply(options, *row, value);
}

std::string ReadConfigFile(ServerOptions& options, const std::string& path)
{
    constexpr std::streamsize kLargest = 64 * 1024;  // an options file, not a data file
    std::ifstream file(path, std::ios::binary);
    std::string content(kLargest + 1, '\0');
    if (!file.read(content.data(), kLargest + 1) && !file.eof())
        return "cannot read " + path + ": " + std::strerror(errno);
    if (file.gcount() > kLargest)
        return path + " is larger than 64 KiB";
    content.resize(static_cast<std::size_t>(file.gcount()));
    std::string_view rest = content;
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t newline = std::min(rest.find('\n'), rest.size());
        const std::string error = ApplyLine(options, rest.substr(0, newline));
        if (!error.empty())
            return path + ":" + std::to_string(number) + ": " + error;
        rest.remove_prefix(std::min(newline + 1, rest.size()));
    }
    return {};
}

}  // namespace

ParsedOptions ParseServerOptions(int argc, char** argv)
{
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--help" || name == "-h")
            return {std::nullopt, HelpText()};
        const OptionRow* row = FindRow(name);
        if (!row)
            return {std::nullopt, "unknown option " + std::string(name) + "\n" + HelpText()};
        if (i + 1 >= argc)
            return {std::nullopt, std::string(name) + " needs a value"};
        const std::string value = argv[++i];
        // Options apply in order, so a later one overrides the file's.
        const std::string error = name == "--config" ? ReadConfigFile(options, value) : Apply(options, *row, value);
        if (!error.empty())
            return {std::nullopt, error};
    }
    if (options.dataDir.empty())
        return {std::nullopt, "--data DIR is required\n" + HelpText()};
    if (options.tlsCert.empty() != options.tlsKey.empty())
        return {std::nullopt, "--tls-cert and --tls-key go together"};
    if (options.smtpUrl.empty() != options.mailFrom.empty() && !options.smtpUrl.empty())
        return {std::nullopt, "--smtp needs --mail-from"};
    return {std::move(options), {}};
}
