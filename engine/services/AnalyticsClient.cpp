#include "engine/services/AnalyticsClient.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <random>
#include <system_error>

#include "engine/core/DataFiles.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {

using Json = nlohmann::json;

std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Install time only, never game simulation: the id must differ between installations.
std::string NewInstallId() {
    std::random_device device;
    std::string id;
    static constexpr char digits[] = "0123456789abcdef";
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = device();
        for (int i = 0; i < 8; ++i, bits >>= 4) id.push_back(digits[bits & 0xf]);
    }
    return id;
}

// The shortest decimal that reads back as the same float, so 0.1f is sent as 0.1, not 0.100000001.
Json ScoreJson(float score) {
    if (!std::isfinite(score)) return nullptr;  // JSON has no NaN or infinity
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, score).ptr;
    return std::strtod(std::string(text, end).c_str(), nullptr);
}

bool IsInstallId(const std::string& id) {
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Sequence numbers stay within what every JSON reader holds exactly, so they never wrap.
constexpr std::uint64_t kMaxSeq = (std::uint64_t{1} << 53) - 1;

// The install state is a few dozen bytes; anything much longer was not written by us.
constexpr std::size_t kMaxStateBytes = 4096;

}  // namespace

std::filesystem::path AnalyticsClient::QueueFile(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "analytics-queue.jsonl";
}

std::filesystem::path AnalyticsClient::StateFile(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "analytics-state.json";
}

AnalyticsClient::AnalyticsClient(AnalyticsClientDef def, HttpClient* http)
    : def_(std::move(def)), http_(http), queueFile_(QueueFile(def_.dataDirectory)),
      httpAlive_(http ? http->Liveness() : std::weak_ptr<const void>{}) {
    if (def_.dataDirectory.empty()) throw EngineError("AnalyticsClient: dataDirectory is not set");
    if (def_.maxQueueBytes == 0) throw EngineError("AnalyticsClient: maxQueueBytes must be positive");
    if (def_.batchSize == 0) throw EngineError("AnalyticsClient: batchSize must be positive");
    if (!(def_.firstRetrySeconds > 0) || !(def_.maxRetrySeconds >= def_.firstRetrySeconds))
        throw EngineError("AnalyticsClient: retry waits must be positive, the first no longer than the longest");
    if (!def_.endpoint.empty()) {
        if (!def_.endpoint.starts_with("http://") && !def_.endpoint.starts_with("https://"))
            throw EngineError("AnalyticsClient: endpoint '" + def_.endpoint + "' is not an http or https URL");
        if (!http_) throw EngineError("AnalyticsClient: an endpoint is set but no HttpClient was given");
    }
    std::error_code ec;
    std::filesystem::create_directories(def_.dataDirectory, ec);
    if (ec || !std::filesystem::is_directory(def_.dataDirectory))
        throw EngineError("AnalyticsClient: cannot use data directory " + def_.dataDirectory.string() +
                          (ec ? ": " + ec.message() : ""));
    LoadState();
    LoadQueue();
    SaveState();
}

AnalyticsClient::~AnalyticsClient() {
    if (inFlight_) inFlight_->Cancel();
    // A clean exit leaves the state file with the whole numbering, as if it had been written each time.
    if (!savedState_ || savedState_->nextSeq != nextSeq_) WriteState();
}

void AnalyticsClient::LoadState() {
    const auto file = StateFile(def_.dataDirectory);
    const DataFileRead read = ReadDataFile(file, kMaxStateBytes);
    if (read.status == DataFileRead::Status::Refused)
        Log::Warning("AnalyticsClient: " + file.string() + " " + read.reason + "; refused");
    if (read.status == DataFileRead::Status::Read) {
        const Json state = read.skipped ? Json(nullptr) : Json::parse(read.text, nullptr, false);
        if (state.is_object() && state.contains("installId") && state["installId"].is_string() &&
            IsInstallId(state["installId"].get<std::string>())) {
            installId_ = state["installId"].get<std::string>();
            if (state.contains("nextSeq") && state["nextSeq"].is_number_unsigned() &&
                state["nextSeq"].get<std::uint64_t>() <= kMaxSeq)
                nextSeq_ = std::max<std::uint64_t>(1, state["nextSeq"].get<std::uint64_t>());
            if (state.contains("dropped") && state["dropped"].is_number_unsigned())
                dropped_ = state["dropped"].get<std::uint64_t>();
            savedState_ = SavedState{installId_, nextSeq_, dropped_};
            return;
        }
        Log::Warning("AnalyticsClient: " + file.string() + " is unreadable; starting a new install id");
    }
    installId_ = NewInstallId();
}

void AnalyticsClient::LoadQueue() {
    const auto file = QueueFile(def_.dataDirectory);
    const DataFileRead read = ReadDataFile(file, def_.maxQueueBytes);
    if (read.status == DataFileRead::Status::Refused) {
        queueRefused_ = true;
        Log::Warning("AnalyticsClient: " + file.string() + " " + read.reason + "; refused, reports are kept in memory");
        return;
    }
    if (read.status == DataFileRead::Status::Absent) return;
    bool rewrite = read.skipped > 0;
    std::string_view text = read.text;
    // Over the bound only the newest part was read: its first, cut line cannot be sent.
    if (read.skipped > 0) {
        ++dropped_;
        const std::size_t newline = text.find('\n');
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.size() > def_.maxReportBytes) {
            ++dropped_;
            rewrite = true;
            continue;
        }
        const Json report = Json::parse(line, nullptr, false);
        // A torn last line after a crash, or a hand-edited one: it cannot be sent, so it is dropped.
        if (!report.is_object() || !report.contains("seq") || !report["seq"].is_number_unsigned() ||
            report["seq"].get<std::uint64_t>() == 0 || report["seq"].get<std::uint64_t>() > kMaxSeq) {
            ++dropped_;
            rewrite = true;
            continue;
        }
        const auto seq = report["seq"].get<std::uint64_t>();
        if (!queue_.empty() && seq <= queue_.back().seq) {  // out of order: not written by us
            ++dropped_;
            rewrite = true;
            continue;
        }
        nextSeq_ = std::max(nextSeq_, seq + 1);
        queuedBytes_ += line.size() + 1;
        queue_.push_back({seq, std::string(line)});
    }
    while (queuedBytes_ > def_.maxQueueBytes && !queue_.empty()) {  // the bound may have been lowered
        queuedBytes_ -= queue_.front().line.size() + 1;
        queue_.pop_front();
        ++dropped_;
        rewrite = true;
    }
    if (rewrite) RewriteQueue();
}

// A report number is never given twice: after a restart numbering goes on past both the state file's
// number and the queue file's last report, so while that report carries the numbering the state file
// need not be rewritten for it.
bool AnalyticsClient::StateFileCurrent() const {
    if (!savedState_ || savedState_->installId != installId_ || savedState_->dropped != dropped_) return false;
    if (savedState_->nextSeq >= nextSeq_) return true;
    return !queueRefused_ && !queueFileStale_ && !queue_.empty() && queue_.back().seq + 1 >= nextSeq_;
}

void AnalyticsClient::SaveState() {
    if (!StateFileCurrent()) WriteState();
}

void AnalyticsClient::WriteState() {
    const Json state{{"installId", installId_}, {"nextSeq", nextSeq_}, {"dropped", dropped_}};
    if (const auto failed = WriteFileAtomically(StateFile(def_.dataDirectory), Dump(state) + "\n")) {
        if (!warnedWrite_) {
            warnedWrite_ = true;
            Log::Warning("AnalyticsClient: " + StateFile(def_.dataDirectory).string() + ": " + *failed);
        }
        return;
    }
    savedState_ = SavedState{installId_, nextSeq_, dropped_};
}

void AnalyticsClient::RewriteQueue() {
    // The file is about to lose reports (sent or dropped): the numbering they carried goes to the state
    // file first, so a crash in between never gives a number twice.
    SaveState();
    queueFile_.Close();  // the rename below replaces the file it holds
    std::string text;
    text.reserve(queuedBytes_);
    for (const auto& entry : queue_) text += entry.line + "\n";
    const auto failed = queueRefused_ ? std::optional<std::string>("was refused at start")
                                      : WriteFileAtomically(QueueFile(def_.dataDirectory), text);
    if (!failed) {
        queueFileStale_ = false;
        return;
    }
    queueFileStale_ = true;
    if (!warnedWrite_) {
        warnedWrite_ = true;
        Log::Warning("AnalyticsClient: " + QueueFile(def_.dataDirectory).string() + ": " + *failed +
                     "; reports are kept in memory");
    }
}

void AnalyticsClient::GameStarted(std::string_view levelName) {
    Enqueue("game_started", levelName, nullptr, nullptr, nullptr);
}

void AnalyticsClient::GameFinished(bool completed, float score, std::string_view levelName,
                                   const std::optional<AnalyticsProperties>& properties) {
    Enqueue("game_finished", levelName, &completed, &score, &properties);
}

void AnalyticsClient::Enqueue(std::string_view event, std::string_view levelName, const bool* completed,
                              const float* score, const std::optional<AnalyticsProperties>* properties) {
    if (nextSeq_ > kMaxSeq) Renumber();
    Json report{{"seq", nextSeq_++}, {"installId", installId_}, {"event", event}, {"level", levelName}};
    if (completed) report["completed"] = *completed;
    if (score) report["score"] = ScoreJson(*score);
    if (properties && properties->has_value()) report["properties"] = **properties;
    std::string line = Dump(report);
    const std::size_t bytes = line.size() + 1;

    if (bytes > def_.maxQueueBytes || line.size() > def_.maxReportBytes) {  // could never fit: counted, not kept
        ++dropped_;
        SaveState();
        return;
    }
    bool droppedAny = false;
    while (queuedBytes_ + bytes > def_.maxQueueBytes) {
        queuedBytes_ -= queue_.front().line.size() + 1;
        queue_.pop_front();
        ++dropped_;
        droppedAny = true;
    }
    queuedBytes_ += bytes;
    queue_.push_back({nextSeq_ - 1, std::move(line)});

    if (droppedAny || queueFileStale_) {
        RewriteQueue();
    } else {
        // A failure is reported once by the rewrite, which keeps the report in memory.
        if (queueRefused_ || queueFile_.Append(queue_.back().line + "\n")) RewriteQueue();
    }
    SaveState();
}

void AnalyticsClient::Update(double nowSeconds) {
    lastNow_ = nowSeconds;
    if (inFlight_) {
        // The HTTP client went away under the batch: it was not delivered.
        if (inFlight_->State() == HttpRequestState::Cancelled) OnBatchAnswered(false);
        return;
    }
    if (def_.endpoint.empty() || !http_ || httpAlive_.expired() || queue_.empty() || nowSeconds < nextAttemptAt_)
        return;

    const std::size_t count = std::min(def_.batchSize, queue_.size());
    std::string body = "{\"installId\":\"" + installId_ + "\",\"reports\":[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i) body += ',';
        body += queue_[i].line;
    }
    body += "]}";
    batchLast_ = queue_[count - 1].seq;

    HttpHeaders headers = def_.headers;
    if (std::none_of(headers.begin(), headers.end(), [](const auto& h) {
            std::string name = h.first;
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            return name == "content-type";
        }))
        headers["Content-Type"] = "application/json";
    inFlight_ = http_->Post(def_.endpoint, std::move(body), headers);
    const HttpRequest* sent = inFlight_.get();
    inFlight_->Subscribe({[this, sent](const std::string&) {
                              const long status = sent->StatusCode();
                              OnBatchAnswered(status >= 200 && status < 300);
                          },
                          [this](const HttpError&) { OnBatchAnswered(false); }, {}});
}

// Only reachable from a planted queue or state at the top of the range: the install starts a new
// numbering (under a new id, so nothing collides with reports already sent) instead of wrapping.
void AnalyticsClient::Renumber() {
    if (inFlight_) {  // its numbers are about to change; the reports stay queued and go again
        inFlight_->Cancel();
        inFlight_.reset();
    }
    installId_ = NewInstallId();
    nextSeq_ = 1;
    queuedBytes_ = 0;
    for (auto& entry : queue_) {
        Json report = Json::parse(entry.line, nullptr, false);
        report["seq"] = nextSeq_;
        report["installId"] = installId_;
        entry = {nextSeq_++, Dump(report)};
        queuedBytes_ += entry.line.size() + 1;
    }
    while (queuedBytes_ > def_.maxQueueBytes && !queue_.empty()) {
        queuedBytes_ -= queue_.front().line.size() + 1;
        queue_.pop_front();
        ++dropped_;
    }
    RewriteQueue();
}

void AnalyticsClient::OnBatchAnswered(bool delivered) {
    inFlight_.reset();
    // An accepted batch that takes nothing off the queue would be sent again at once, for ever.
    if (delivered && (queue_.empty() || queue_.front().seq > batchLast_)) delivered = false;
    if (!delivered) {
        ++failures_;
        const double wait = def_.firstRetrySeconds * std::pow(2.0, std::min(failures_ - 1, 30));
        nextAttemptAt_ = lastNow_ + std::min(wait, def_.maxRetrySeconds);
        return;
    }
    failures_ = 0;
    nextAttemptAt_ = lastNow_;  // more may be waiting: the next Update sends them
    bool removed = false;
    while (!queue_.empty() && queue_.front().seq <= batchLast_) {
        queuedBytes_ -= queue_.front().line.size() + 1;
        queue_.pop_front();
        removed = true;
    }
    if (removed) RewriteQueue();
}

void AnalyticsModule::LateFrame() { client_->Update(Time::UnscaledTime()); }

}  // namespace Engine
