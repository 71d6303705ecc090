#include "server/Options.h"

#include "server/store/OpenStore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <functional>
#include <string_view>
#include <type_traits>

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

// Sets the field reached from the options through `path` (member pointers,
// one per level) to the number read, times `scale`.
template <typename... Path>
Setter Number(long long low, long long high, long long scale, Path... path)
{
    return [=](ServerOptions& o, const std::string& text) {
        long long value = 0;
        if (!ReadNumber(text, low, high, value))
            return false;
        auto& field = (o .* ... .* path);
        field = static_cast<std::remove_reference_t<decltype(field)>>(value * scale);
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

// A flag takes no value (in a --config file, nothing after its name).
Setter Flag(bool ServerOptions::*field)
{
    return [=](ServerOptions& o, const std::string& text) {
        o.*field = true;
        return text.empty();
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
    using O = ServerOptions;
    using S = api::ServiceConfig;
    using T = api::ThrottlePolicy;
    using H = http::HttpLimits;
    using R = relay::RelayLimits;
    static const std::vector<OptionRow> rows = {
        {"--data", "DIR", "data folder: marquelin.db, outbox/, generated certificate (required)", Text(&O::dataDir)},
        {"--database", "URL", "postgresql://user@host/db?...: a store several servers share (SQLite in DIR)",
         Text(&O::database)},
        {"--listen", "ADDR", "address of both listeners (127.0.0.1)", Text(&O::listen)},
        {"--https-port", "N", "web service port, 0 for any free one (8443)", Number(0, 65535, 1, &O::httpsPort)},
        {"--relay-port", "N", "relay port, 0 for any free one (50556)", Number(0, 65535, 1, &O::relayPort)},
        {"--tls-cert", "FILE", "certificate chain (PEM); with --tls-key", Text(&O::tlsCert)},
        {"--tls-key", "FILE", "private key (PEM)", Text(&O::tlsKey)},
        {"--ticket-keys", "FILE", "session ticket keys shared by the nodes, 128 hex digits a line, newest first",
         Text(&O::ticketKeys)},
        {"--host", "NAME", "name or address in the generated certificate (repeatable)", List(&O::hosts)},
        {"--latest-build", "N", "newest program build /versao.php offers (116)",
         Number(0, 1000000, 1, &O::service, &S::latestBuild)},
        {"--min-build", "N", "oldest program build allowed to run (116)",
         Number(0, 1000000, 1, &O::service, &S::minBuild)},
        {"--smtp", "URL", "send mail through this SMTP server (smtp://host:587, smtps://user:pass@host)",
         Text(&O::smtpUrl)},
        {"--mail-from", "ADDR", "sender of the activation mail", Text(&O::mailFrom)},
        {"--trusted-proxy", "ADDR", "believe X-Forwarded-For from this peer (repeatable)", List(&O::trustedProxies)},
        {"--proxy-protocol", nullptr, "trusted proxies open every connection, both ports, with a PROXY header",
         Flag(&O::proxyProtocol)},
        {"--code-ttl", "S", "lifetime of an unused support code, seconds (600)",
         Number(1, 86400, 1000, &O::service, &S::codeTtlMs)},
        {"--activation-ttl", "S", "lifetime of an activation code, seconds (1800)",
         Number(60, 7 * 86400, 1000, &O::service, &S::activationTtlMs)},
        {"--activation-tries", "N", "wrong tries that end an activation code (10)",
         Number(1, 100, 1, &O::service, &S::activationTries)},
        {"--activation-tries-per-source", "N", "of those, the most one source may make (3)",
         Number(1, 100, 1, &O::service, &S::activationTriesPerSource)},
        {"--mail-interval", "S", "least time between two mails to one address, seconds (30)",
         Number(0, 86400, 1000, &O::service, &S::mailIntervalMs)},
        {"--throttle-free", "N", "failures per key before delays start (3)",
         Number(0, 1000, 1, &O::service, &S::throttle, &T::freeFailures)},
        {"--throttle-delay-ms", "N", "first delay, doubled per further failure (1000)",
         Number(1, 3600000, 1, &O::service, &S::throttle, &T::baseDelayMs)},
        {"--throttle-hard", "N", "failures after which a key refuses every try it holds back (10)",
         Number(1, 10000, 1, &O::service, &S::throttle, &T::hardLimit)},
        {"--throttle-lockout", "S", "how long a lock lasts and failures are remembered, seconds (900)",
         Number(1, 7 * 86400, 1000, &O::service, &S::throttle, &T::lockoutMs)},
        {"--max-connections", "N", "open HTTPS connections at most (10000)",
         Number(1, 1000000, 1, &O::http, &H::maxConnections)},
        {"--max-connections-per-source", "N", "of those, from one IPv4 address or IPv6 /64 (256)",
         Number(1, 1000000, 1, &O::http, &H::maxConnectionsPerSource)},
        {"--handshake-timeout", "S", "from accept to the end of the TLS handshake, seconds (10)",
         Number(1, 3600, 1, &O::http, &H::handshakeTimeout)},
        {"--request-timeout", "S", "to read one request, also the keep-alive idle time, seconds (15)",
         Number(1, 3600, 1, &O::http, &H::requestTimeout)},
        {"--drain-timeout", "S", "reading what follows a refused request before closing, seconds (2)",
         Number(1, 60, 1, &O::http, &H::drainTimeout)},
        {"--max-header", "BYTES", "largest request header (8192)", Number(1024, 1 << 20, 1, &O::http, &H::headerBytes)},
        {"--max-body", "BYTES", "largest request body (16384)", Number(256, 1 << 20, 1, &O::http, &H::bodyBytes)},
        {"--relay-max-connections", "N", "open relay connections at most (10000)",
         Number(1, 1000000, 1, &O::relay, &R::maxConnections)},
        {"--relay-max-per-source", "N", "of those, from one IPv4 address or IPv6 /64 (512)",
         Number(1, 1000000, 1, &O::relay, &R::maxConnectionsPerAddress)},
        {"--relay-join-timeout", "S", "from accept to the end of the Join line, seconds (10)",
         Number(1, 3600, 1000, &O::relay, &R::joinDeadline)},
        {"--relay-wait-timeout", "S", "how long a joined side waits for the other, seconds (60)",
         Number(1, 86400, 1000, &O::relay, &R::unpairedTimeout)},
        {"--reserved-descriptors", "N", "descriptors kept out of both connection caps (256)",
         Number(16, 1000000, 1, &O::reservedDescriptors)},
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
    if (value.empty() && row->value)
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
        if (row->value && i + 1 >= argc)
            return {std::nullopt, std::string(name) + " needs a value"};
        const std::string value = row->value ? argv[++i] : "";
        // Options apply in order, so a later one overrides the file's.
        const std::string error = name == "--config" ? ReadConfigFile(options, value) : Apply(options, *row, value);
        if (!error.empty())
            return {std::nullopt, error};
    }
    if (options.dataDir.empty())
        return {std::nullopt, "--data DIR is required\n" + HelpText()};
    if (!options.database.empty() && !store::IsPostgresUrl(options.database))
        return {std::nullopt, "--database takes a postgresql:// URL"};
    if (options.tlsCert.empty() != options.tlsKey.empty())
        return {std::nullopt, "--tls-cert and --tls-key go together"};
    if (options.smtpUrl.empty() != options.mailFrom.empty() && !options.smtpUrl.empty())
        return {std::nullopt, "--smtp needs --mail-from"};
    return {std::move(options), {}};
}
