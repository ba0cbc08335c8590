// The scripted FTP server's thread and its script parser.
#include "tests/support/scripted_ftp.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int STEP_TIMEOUT_MS = 10000; // longest wait of any step for the client
constexpr long PATTERN_CHUNK = 65536;  // bytes per send of a data_pattern step

std::string fill_ports(std::string text, int port) {
    struct {
        const char* key;
        int value;
    } keys[] = {{"{p1}", port / 256}, {"{p2}", port % 256}};
    for (const auto& k : keys) {
        for (size_t at; (at = text.find(k.key)) != std::string::npos;) {
            text.replace(at, 4, std::to_string(k.value));
        }
    }
    return text;
}

std::string decode_escapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        if (c == 'r') {
            out += '\r';
        } else if (c == 'n') {
            out += '\n';
        } else if (c == 't') {
            out += '\t';
        } else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

ScriptStep step_expect(const std::string& command) {
    return {StepKind::expect, command};
}
ScriptStep step_reply(const std::string& line) {
    return {StepKind::send, line + "\r\n"};
}
ScriptStep step_send(const std::string& bytes) {
    return {StepKind::send, bytes};
}
ScriptStep step_pause(long ms) {
    return {StepKind::pause, "", ms};
}
ScriptStep step_pasv(const std::string& reply) {
    return {StepKind::pasv, reply};
}
ScriptStep step_data(const std::string& bytes) {
    return {StepKind::data, bytes};
}
ScriptStep step_data_pattern(long count) {
    return {StepKind::data_pattern, "", count};
}
ScriptStep step(StepKind kind) {
    return {kind, ""};
}

std::vector<ScriptStep> script_login(const std::string& password) {
    return {step_reply("220 scripted"),        step_expect("USER anonymous"),
            step_reply("331 password please"), step_expect("PASS " + password),
            step_reply("230 welcome"),         step_expect("TYPE I"),
            step_reply("200 binary")};
}

char scripted_pattern(long i) {
    return static_cast<char>((i * 7 + (i >> 9)) & 0xff);
}

bool script_parse(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
    struct {
        const char* word;
        StepKind kind;
    } words[] = {{"expect", StepKind::expect},
                 {"reply", StepKind::send},
                 {"send", StepKind::send},
                 {"pause", StepKind::pause},
                 {"pasv", StepKind::pasv},
                 {"data", StepKind::data},
                 {"data-pattern", StepKind::data_pattern},
                 {"data-close", StepKind::data_close},
                 {"data-reset", StepKind::data_reset},
                 {"data-wait-close", StepKind::data_wait_close},
                 {"drop", StepKind::drop},
                 {"accept", StepKind::accept},
                 {"wait-close", StepKind::wait_close}};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        size_t space = line.find(' ');
        std::string word = line.substr(0, space);
        std::string rest = space == std::string::npos ? "" : decode_escapes(line.substr(space + 1));
        auto match = std::find_if(std::begin(words), std::end(words),
                                  [&](const auto& w) { return word == w.word; });
        if (match == std::end(words)) {
            error = "line " + std::to_string(number) + ": unknown step '" + word + "'";
            return false;
        }
        ScriptStep s{match->kind, rest};
        if (word == "reply") {
            s.text += "\r\n";
        } else if (word == "pasv" && rest.empty()) {
            s = step_pasv();
        } else if (s.kind == StepKind::pause || s.kind == StepKind::data_pattern) {
            s.count = std::strtol(rest.c_str(), nullptr, 10);
            s.text.clear();
        }
        steps.push_back(s);
    }
    return true;
}

ScriptedFtp::ScriptedFtp(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {
    listener_ = track(net_listen_loopback(&port_));
    thread_ = std::thread([this] { run(); });
}

ScriptedFtp::~ScriptedFtp() {
    stopping_ = true;
    {
        std::lock_guard<std::mutex> guard(sockets_lock_);
        for (NetSocket s : open_) {
            net_shutdown(s);
        }
    }
    finish();
}

void ScriptedFtp::finish() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

NetSocket ScriptedFtp::track(NetSocket s) {
    if (s != NET_INVALID) {
        net_set_timeouts(s, STEP_TIMEOUT_MS);
        net_set_no_delay(s); // each step's bytes leave when the step runs
        std::lock_guard<std::mutex> guard(sockets_lock_);
        open_.push_back(s);
        if (stopping_) {
            net_shutdown(s);
        }
    }
    return s;
}

void ScriptedFtp::untrack_close(NetSocket& s, bool reset) {
    if (s == NET_INVALID) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(sockets_lock_);
        open_.erase(std::remove(open_.begin(), open_.end(), s), open_.end());
    }
    if (reset) {
        net_close_reset(s);
    } else {
        net_close(s);
    }
    s = NET_INVALID;
}

bool ScriptedFtp::read_command(std::string& line) {
    for (;;) {
        size_t lf = pending_.find('\n');
        if (lf != std::string::npos) {
            line = pending_.substr(0, lf);
            pending_.erase(0, lf + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            commands.push_back(line);
            return true;
        }
        char buffer[4096];
        long got = net_recv(control_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

void ScriptedFtp::run() {
    control_ = track(net_accept(listener_, STEP_TIMEOUT_MS));
    if (control_ == NET_INVALID) {
        errors.push_back("no client connected");
    }
    for (size_t i = 0; i < steps_.size() && errors.empty() && !stopping_; ++i) {
        const ScriptStep& s = steps_[i];
        std::string where = "step " + std::to_string(i) + ": ";
        std::string line;
        switch (s.kind) {
        case StepKind::expect: {
            if (!read_command(line)) {
                errors.push_back(where + "connection ended, expected '" + s.text + "'");
                break;
            }
            bool prefix = !s.text.empty() && s.text.back() == '*';
            std::string want = prefix ? s.text.substr(0, s.text.size() - 1) : s.text;
            if (prefix ? line.compare(0, want.size(), want) != 0 : line != want) {
                errors.push_back(where + "got '" + line + "', expected '" + s.text + "'");
            }
            break;
        }
        case StepKind::send:
            if (net_send(control_, s.text.data(), s.text.size()) < 0) {
                errors.push_back(where + "control send failed");
            }
            break;
        case StepKind::pause:
            std::this_thread::sleep_for(std::chrono::milliseconds(s.count));
            break;
        case StepKind::pasv: {
            int data_port = 0;
            untrack_close(data_listener_);
            data_listener_ = track(net_listen_loopback(&data_port));
            std::string reply = fill_ports(s.text, data_port) + "\r\n";
            net_send(control_, reply.data(), reply.size());
            break;
        }
        case StepKind::data:
        case StepKind::data_pattern: {
            if (data_ == NET_INVALID) {
                data_ = track(net_accept(data_listener_, STEP_TIMEOUT_MS));
            }
            if (data_ == NET_INVALID) {
                errors.push_back(where + "no data connection");
                break;
            }
            std::string chunk = s.text;
            long total = s.kind == StepKind::data ? static_cast<long>(s.text.size()) : s.count;
            for (long sent = 0; sent < total;) {
                long n = std::min(PATTERN_CHUNK, total - sent);
                if (s.kind == StepKind::data_pattern) {
                    chunk.resize(static_cast<size_t>(n));
                    for (long j = 0; j < n; ++j) {
                        chunk[static_cast<size_t>(j)] = scripted_pattern(sent + j);
                    }
                }
                const char* from = s.kind == StepKind::data ? s.text.data() + sent : chunk.data();
                if (net_send(data_, from, static_cast<size_t>(n)) < 0) {
                    data_complete = false;
                    break;
                }
                sent += n;
                data_sent += n;
            }
            break;
        }
        case StepKind::data_close:
        case StepKind::data_reset:
            untrack_close(data_, s.kind == StepKind::data_reset);
            break;
        case StepKind::data_wait_close: {
            char byte;
            while (data_ != NET_INVALID && net_recv(data_, &byte, 1) > 0) {
            }
            untrack_close(data_);
            break;
        }
        case StepKind::drop:
            untrack_close(control_);
            pending_.clear();
            break;
        case StepKind::accept:
            untrack_close(control_);
            pending_.clear();
            control_ = track(net_accept(listener_, STEP_TIMEOUT_MS));
            if (control_ == NET_INVALID) {
                errors.push_back(where + "no new control connection");
            }
            break;
        case StepKind::wait_close:
            while (read_command(line)) {
            }
            break;
        }
    }
    untrack_close(data_);
    untrack_close(data_listener_);
    untrack_close(control_);
    untrack_close(listener_);
}
