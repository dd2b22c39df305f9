#pragma once
// The draw-results service as the sandbox plays it: twelve feeds, issues derived from the local
// clock exactly as the program derives them, digits that depend only on feed and issue, and the
// documents in which the program finds the members issue, code and opendate.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::sandbox {

struct Feed
{
    std::string_view path; ///< "/HN60.json"
    int periodMinutes;     ///< 1 or 5
};

/// The feed with this path ("/HN60.json"), or none.
std::optional<Feed> FindFeed(std::string_view path);

/// The feeds in catalogue order.
const Feed* FeedsBegin();
const Feed* FeedsEnd();

using SystemTime = std::chrono::system_clock::time_point;

struct Issue
{
    std::string id;      ///< yyyymmdd-NNNN
    SystemTime drawTime; ///< local midnight of the date + NNNN periods
};

/// Parses yyyymmdd-NNNN for a feed; none when the text is not such an identifier or the period
/// number lies outside 1 ... periods per day.
std::optional<Issue> ParseIssue(std::string_view id, const Feed& feed);

/// The identifier of the issue drawn `periods` periods after `issue` (negative: before).
std::string ShiftIssue(const Issue& issue, const Feed& feed, int periods);

/// The latest issue drawn by `now` (local clock), as the program names it.
Issue LatestIssue(const Feed& feed, SystemTime now);

/// The five digits of an issue: a hash of feed and identifier, the same in every run.
std::string DrawDigits(const Feed& feed, std::string_view issueId);

/// How a document is to be spoiled (content faults); Normal gives the service's own form.
enum class DocumentForm
{
    Normal,
    ShortCode,  ///< code holds three digits
    WrongIssue, ///< the issue member names the previous issue
    CodeInside, ///< the word code first occurs inside another member
    BlankColon, ///< a blank after each member's colon
};

/// The published document of an issue: compact JSON, the members issue, code ("d,d,d,d,d") and
/// opendate ("yyyy-mm-dd HH:MM:SS") among a few others, in an order that varies from issue to
/// issue.
std::string DrawDocument(const Feed& feed, const Issue& issue, DocumentForm form = DocumentForm::Normal);

/// The answers without the word code.
std::string PendingDocument(const Feed& feed, const Issue& issue);
std::string RejectedKeyDocument();

} // namespace tessaly::sandbox
