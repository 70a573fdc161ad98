/*
 * Serves the show over HTTP under /api/v1: reads turn one state into JSON, and edits become
 * commands handed to the remote control endpoint, which decides whether they apply. An edit
 * handler checks the request step by step, and the first refusal becomes the answer before a
 * command is sent. The helpers pass on either a value or that refusal. After a command went
 * through, the handler reads the state again and answers with what stands now. The show's revision
 * ties the two sides together: it leaves as the ETag and comes back as If-Match or as the body's
 * "revision", to say which state an edit was based on.
 */
#include "services/server/show_api.h"

#include "models/exchange/timer_list_json.h"
#include "models/exchange/utf8.h"
#include "models/schedule/schedule_projection.h"
#include "models/timer_rules.h"
#include "models/uuid.h"
#include "models/warning_thresholds.h"
#include "services/hosting/file_hosting_service.h"
#include "services/remote/sender_rate_limiter.h"
#include "services/server/show_json.h"
#include "services/storage/timer_export_import_service.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QUrlQuery>

#include <array>
#include <variant>

namespace chronel::services {

namespace {

using models::Json;
using models::ShowCommandKind;
using Refusal = RemoteControlEndpoint::Refusal;
// Callers look for the Refusal with get_if first and return it; std::get for the value would throw
// if a refusal were held.
template <typename T> using OrRefusal = std::variant<T, Refusal>;

// The timer keys a client may send; "id" is not one, so adding allows it by name and a PATCH
// cannot change it. The size must match the list: with fewer names the rest would be null
// pointers, which isTimerField would then compare with a string.
constexpr std::array<const char *, 11> timerFields = {
    "title", "speaker",  "duration_ms", "warn_yellow_ms", "warn_red_ms", "notes",
    "kind",  "end_time", "end_action",  "end_text",       "fixed_start"};

// The revision must come from the same state as the body, or a client would base its next edit on
// something it has not seen. Revision 12 goes out as "12" with its quotes, the form basedOn reads
// back.
HttpReply jsonReply(int status, const Json &body, std::uint64_t revision) {
    HttpReply reply{.status = status,
                    .contentType = "application/json",
                    .body = QByteArray::fromStdString(models::dumpCompact(body))};
    reply.setHeader("ETag", '"' + QByteArray::number(static_cast<qulonglong>(revision)) + '"');
    return reply;
}

HttpReply refused(const Refusal &refusal) {
    return RemoteControlEndpoint::refusalReply(refusal);
}

// A reader's fault ("clé \"duration_ms\": entier attendu") as the API names the field at fault
// ("duration_ms: entier attendu").
Refusal fieldFault(const std::string &what) {
    // Ends with the opening quote, so the field's name starts at key.size(). Sizes are in bytes,
    // which matters because the é takes two in UTF-8.
    static const std::string key = "clé \"";
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    if (what.rfind(key, 0) == 0) {
        // The search starts past the opening quote and so finds the closing one. For the message
        // above, what follows it is ": entier attendu".
        const std::size_t close = what.find('"', key.size());
        if (close != std::string::npos) {
            std::string rest = what.substr(close + 1);
            // Drops the colon and space left in front. If nothing else follows, find_first_not_of
            // gives npos and the whole rest is erased.
            rest.erase(0, rest.find_first_not_of(": "));
            return Refusal{400, what.substr(key.size(), close - key.size()) + ": " + rest};
        }
    }
    // A message of another form names no field, so the fault is put on the body as a whole.
    return Refusal{400, "body: " + what};
}

// Compares the type without its parameters and without regard to case: "Application/JSON;
// charset=utf-8" matches "application/json". The type passed in must be in lower case, since only
// the header's value is lowered.
bool contentTypeIs(const HttpRequest &request, const QByteArray &type) {
    const QByteArray value = request.value("content-type");
    const qsizetype semicolon = value.indexOf(';');
    return (semicolon < 0 ? value : value.left(semicolon)).trimmed().toLower() == type;
}

// The body's JSON object; a body of another type is refused with 415.
OrRefusal<Json> jsonObject(const HttpRequest &request) {
    // A body that is empty or just white space passes whatever its Content-Type, so a request
    // without a body need not name one. What such a body means is left to jsonBody.
    if (!request.body.trimmed().isEmpty() && !contentTypeIs(request, "application/json")) {
        return Refusal{415, "Content-Type: expected application/json"};
    }
    return RemoteControlEndpoint::jsonBody(request);
}

// The revision the change starts from: If-Match ("12", W/"12" or 12; "*" for none), else the
// body's "revision".
OrRefusal<std::optional<std::uint64_t>> basedOn(const HttpRequest &request, const Json &body) {
    // The header wins: once If-Match is there, the body's "revision" is not looked at, even if the
    // two differ.
    QByteArray match = request.value("if-match").trimmed();
    if (!match.isEmpty()) {
        if (match == "*") {
            return std::optional<std::uint64_t>();
        }
        // The weak mark goes before the quotes, because it stands outside them: W/"12" becomes
        // "12" and then 12.
        if (match.startsWith("W/")) {
            match = match.mid(2);
        }
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (match.size() >= 2 && match.startsWith('"') && match.endsWith('"')) {
            match = match.mid(1, match.size() - 2);
        }
        bool ok = false;
        const qulonglong revision = match.toULongLong(&ok);
        // A list of tags ends here too: "12", "13" loses its outer quotes, and what is left is not
        // a number.
        if (!ok) {
            return Refusal{400, "If-Match: expected a revision"};
        }
        return std::optional<std::uint64_t>(revision);
    }
    // A missing revision and a null one both mean that the client names no starting point, which
    // is no fault.
    const auto found = body.find("revision");
    if (found == body.end() || found->is_null()) {
        return std::optional<std::uint64_t>();
    }
    // The JSON parser stores whole numbers from 0 up as unsigned, so -1, 12.0 and the text "12"
    // are refused.
    if (!found->is_number_unsigned()) {
        return Refusal{400, "revision: expected a revision"};
    }
    return std::optional<std::uint64_t>(found->get<std::uint64_t>());
}

// The path's segment at that place (0 is the empty one before the first slash).
std::string segment(const RouteRequest &request, int index) {
    // For /api/v1/timers/abc/move the pieces are "", "api", "v1", "timers", "abc" and "move", so
    // index 4 is the id. An index past the end gives an empty string, not a fault.
    return request.http.url.path().split(QLatin1Char('/')).value(index).toStdString();
}

// The key is a std::string, so the comparison goes by the characters and not by the pointers in
// the table.
bool isTimerField(const std::string &key) {
    return std::find(timerFields.begin(), timerFields.end(), key) != timerFields.end();
}

// The timer of the fields, read with the exchange readers' types and made by the editor's rules;
// a warning not given (or null) is automatic.
OrRefusal<models::Chronel> timerOf(const Json &fields) {
    // Two passes: the import reader checks the JSON types and may throw, then makeTimer applies
    // the rules to the typed fields and reports a fault with its field. Both kinds of fault end as
    // a 400 that names the field.
    models::Chronel read;
    try {
        read = models::importedTimer(fields);
    } catch (const models::JsonFormatError &error) {
        return fieldFault(error.what());
    }
    // The timer read holds a number for a warning whether or not one was sent, so the JSON itself
    // has to tell. With just "duration_ms" in the fields, both warnings become nullopt and
    // makeTimer chooses them.
    const auto given = [&](const char *key, std::int64_t value) {
        const auto found = fields.find(key);
        return found != fields.end() && !found->is_null() ? std::optional<std::int64_t>(value) : std::nullopt;
    };
    models::Chronel::Fields typed = read.fields();
    typed.warnYellowMs = given("warn_yellow_ms", read.warnYellowMs);
    typed.warnRedMs = given("warn_red_ms", read.warnRedMs);
    std::variant<models::Chronel, models::FieldFault> made = models::makeTimer(typed);
    if (const auto *fault = std::get_if<models::FieldFault>(&made)) {
        return Refusal{400, fault->field + ": " + fault->message};
    }
    return std::get<models::Chronel>(std::move(made));
}

// Checks the type but not the range: 0 or -3 gets through and is left to the command. Null counts
// as not given, while 2.0 and "2" are refused.
OrRefusal<std::optional<std::int64_t>> positionOf(const Json &body) {
    const auto found = body.find("position");
    if (found == body.end() || found->is_null()) {
        return std::optional<std::int64_t>();
    }
    if (!found->is_number_integer()) {
        return Refusal{400, "position: expected an integer"};
    }
    return std::optional<std::int64_t>(found->get<std::int64_t>());
}

// Returns the first key that is not known, so a misspelt field is reported instead of being
// ignored. "revision" passes for each caller, as it belongs to the request and not to the item.
// The test is a plain function pointer, so a lambda given here cannot capture.
std::optional<Refusal> unknownKey(const Json &body, bool (*known)(const std::string &)) {
    for (const auto &[key, value] : body.items()) {
        if (key != "revision" && !known(key)) {
            return Refusal{400, key + ": unknown field"};
        }
    }
    return std::nullopt;
}

} // namespace

ShowApi::ShowApi(const StateSource &source, const models::Clock &clock, RemoteControlEndpoint &remote,
                 const ServerLimits &limits)
    : _source(source), _clock(clock), _remote(remote), _limits(limits) {}

// The handlers keep this object's address, so it must stay in place for as long as the table may
// call them. One path is added several times where its methods need different rights: reading
// /api/v1/timers takes the read right, posting to it editTimers.
void ShowApi::addRoutes(RouteTable &routes) {
    using models::CommandRight;
    // The body size has two roles: 0 marks a route that takes no body, and a larger number is that
    // route's cap in bytes.
    const auto add = [&](const char *path, QList<QByteArray> methods, CommandRight right, qint64 body,
                         Route::Handler handler) {
        routes.add({.path = QString::fromLatin1(path),
                    .right = right,
                    .methods = std::move(methods),
                    .refusesOtherMethods = true,
                    .takesBody = body > 0,
                    .maxBodyBytes = body,
                    .headers = HeaderPolicy::privateAnswer,
                    .handler = std::move(handler)});
    };
    const QList<QByteArray> read = {"GET", "HEAD"};
    const qint64 edit = _limits.maxEditBodyBytes;
    // Pictures are capped by the hosting service's own file limit rather than by one of the
    // server's limits.
    const qint64 image = FileHostingService::maxFileBytes;
    add("/api/v1/show", read, CommandRight::read, 0, [this](const RouteRequest &) { return _show(); });
    add("/api/v1/timers/export", read, CommandRight::read, 0,
        [this](const RouteRequest &request) { return _exportTimers(request); });
    add("/api/v1/timers/import", {"POST"}, CommandRight::editTimers, _limits.maxImportBodyBytes,
        [this](const RouteRequest &request) { return _importTimers(request); });
    add("/api/v1/timers", read, CommandRight::read, 0, [this](const RouteRequest &) { return _timers(); });
    add("/api/v1/timers", {"POST"}, CommandRight::editTimers, edit,
        [this](const RouteRequest &request) { return _addTimer(request); });
    add("/api/v1/timers", {"DELETE"}, CommandRight::editTimers, 0,
        [this](const RouteRequest &request) { return _clearTimers(request); });
    add("/api/v1/timers/{id}", {"PATCH"}, CommandRight::editTimers, edit,
        [this](const RouteRequest &request) { return _changeTimer(request); });
    add("/api/v1/timers/{id}", {"DELETE"}, CommandRight::editTimers, 0,
        [this](const RouteRequest &request) { return _deleteTimer(request); });
    add("/api/v1/timers/{id}/move", {"POST"}, CommandRight::editTimers, edit,
        [this](const RouteRequest &request) { return _moveTimer(request); });
    add("/api/v1/settings", read, CommandRight::read, 0,
        [this](const RouteRequest &) { return _settings(); });
    add("/api/v1/settings", {"PATCH"}, CommandRight::settings, edit,
        [this](const RouteRequest &request) { return _changeSettings(request); });
    add("/api/v1/look", read, CommandRight::read, 0, [this](const RouteRequest &) { return _look(); });
    add("/api/v1/look", {"PATCH"}, CommandRight::settings, edit,
        [this](const RouteRequest &request) { return _changeLook(request); });
    // The logo and the background share their handlers. The flag is captured by value because the
    // loop variable is gone long before a request arrives.
    for (const bool logo : {true, false}) {
        const char *path = logo ? "/api/v1/look/logo" : "/api/v1/look/background";
        add(path, {"PUT"}, CommandRight::settings, image,
            [this, logo](const RouteRequest &request) { return _putImage(request, logo); });
        add(path, {"DELETE"}, CommandRight::settings, 0,
            [this, logo](const RouteRequest &request) { return _deleteImage(request, logo); });
    }
    add("/api/v1/undo", {"POST"}, CommandRight::editTimers, edit,
        [this](const RouteRequest &request) { return _undo(request); });
    // Reading the automations takes the settings right, while the other reads added here take just
    // the read right.
    add("/api/v1/automations", read, CommandRight::settings, 0,
        [this](const RouteRequest &) { return _automations(); });
    add("/api/v1/automations", {"PUT"}, CommandRight::settings, _limits.maxAutomationsBodyBytes,
        [this](const RouteRequest &request) { return _putAutomations(request); });
    add("/api/v1/timecode", read, CommandRight::read, 0,
        [this](const RouteRequest &) { return _timecode(); });
    add("/api/v1/timecode", {"PATCH"}, CommandRight::settings, edit,
        [this](const RouteRequest &request) { return _changeTimecode(request); });
}

HttpReply ShowApi::_show() const {
    // The state is read once and serves both the body and the ETag, so the two agree. The other
    // reads below do the same.
    const models::RoomState state = _state();
    // The offset is the machine's at the state's own moment, so summer time follows the show's
    // clock. Qt gives seconds: two hours ahead of UTC is 7200, sent as 7200000.
    const qint64 utcOffsetMs =
        static_cast<qint64>(QDateTime::fromMSecsSinceEpoch(state.utcNow).offsetFromUtc()) * 1000;
    return jsonReply(200, showJson(state, utcOffsetMs), state.revisions.show);
}

HttpReply ShowApi::_timers() const {
    const models::RoomState state = _state();
    return jsonReply(200, timerListJson(state), state.revisions.show);
}

HttpReply ShowApi::_settings() const {
    const models::RoomState state = _state();
    return jsonReply(200, settingsJson(state), state.revisions.show);
}

HttpReply ShowApi::_look() const {
    const models::RoomState state = _state();
    return jsonReply(200, lookJson(state), state.revisions.show);
}

// Each edit: the body read, the revision it starts from, the command handed over, and either the
// item as it now stands (with 412 when it changed since) or the refusal.
namespace {

// What the edit handlers need from a request. An empty basedOn means that the client named no
// revision.
struct EditRequest {
    Json body{};
    std::optional<std::uint64_t> basedOn{};
};

// The body comes first because the revision may lie in it; a body that cannot be read is therefore
// reported before a bad If-Match.
OrRefusal<EditRequest> readEdit(const HttpRequest &request) {
    OrRefusal<Json> body = jsonObject(request);
    if (const auto *refusal = std::get_if<Refusal>(&body)) {
        return *refusal;
    }
    // The JSON is moved out of the variant, so from here on edit.body must be used and not body.
    EditRequest edit{.body = std::move(std::get<Json>(body))};
    const OrRefusal<std::optional<std::uint64_t>> revision = basedOn(request, edit.body);
    if (const auto *refusal = std::get_if<Refusal>(&revision)) {
        return *refusal;
    }
    edit.basedOn = std::get<std::optional<std::uint64_t>>(revision);
    return edit;
}

// The refusal, or for a conflict the error with the item as it now stands.
HttpReply editRefused(const Refusal &refusal, const models::RoomState &now, const Json &current) {
    // Only a conflict carries the item. Its ETag is the revision of the state passed in, so the
    // client can redo its change on "current" and send that revision; both arguments must
    // therefore describe the same state.
    if (refusal.status != 412) {
        return refused(refusal);
    }
    return jsonReply(412, Json{{"error", refusal.error}, {"current", current}}, now.revisions.show);
}

} // namespace

// Builds a complete timer from the fields sent, hands it over, then finds it again in the new
// state to answer 201 with it.
HttpReply ShowApi::_addTimer(const RouteRequest &request) {
    OrRefusal<EditRequest> read = readEdit(request.http);
    if (const auto *refusal = std::get_if<Refusal>(&read)) {
        return refused(*refusal);
    }
    // A reference into read, which must stay alive and unchanged while edit is in use.
    const EditRequest &edit = std::get<EditRequest>(read);
    if (const std::optional<Refusal> unknown = unknownKey(edit.body, [](const std::string &key) {
            return isTimerField(key) || key == "id" || key == "position";
        })) {
        return refused(*unknown);
    }
    const OrRefusal<std::optional<std::int64_t>> position = positionOf(edit.body);
    if (const auto *refusal = std::get_if<Refusal>(&position)) {
        return refused(*refusal);
    }
    Json fields = Json::object();
    // A client may choose the id itself; otherwise a new UUID is made. The body is const here, and
    // operator[] on a const JSON object needs the key to exist, hence the contains test.
    fields["id"] = edit.body.contains("id") ? edit.body["id"] : Json(models::generateUuidV4());
    // Copying by name keeps "position" and "revision" away from the timer reader, as they are not
    // part of the timer.
    for (const char *key : timerFields) {
        if (edit.body.contains(key)) {
            fields[key] = edit.body[key];
        }
    }
    const OrRefusal<models::Chronel> timer = timerOf(fields);
    if (const auto *refusal = std::get_if<Refusal>(&timer)) {
        return refused(*refusal);
    }
    const std::optional<std::int64_t> at = std::get<std::optional<std::int64_t>>(position);
    // The result is empty when the command went through and holds the refusal otherwise, so the
    // branch is the failure path.
    if (const RemoteControlEndpoint::Result no = _remote.edit({.kind = ShowCommandKind::AddTimer,
                                                               .index = at,
                                                               .timer = std::get<models::Chronel>(timer),
                                                               .basedOn = edit.basedOn})) {
        const models::RoomState now = _state();
        return editRefused(*no, now, timerListJson(now));
    }
    const models::RoomState now = _state();
    // Positions count from 1: position 3 is read back at index 2. Without a position the new timer
    // is taken to be the last of the list. The index is not checked here, so this relies on the
    // command to accept only positions that fit.
    const std::size_t index = at ? static_cast<std::size_t>(*at - 1) : now.timers->size() - 1;
    HttpReply reply = jsonReply(201, timerJson(now, index), now.revisions.show);
    // The id comes from the stored timer, so a client that sent none can find its timer here.
    reply.setHeader("Location", "/api/v1/timers/" + QByteArray::fromStdString((*now.timers)[index].id));
    return reply;
}

// Lays the fields sent over the timer as it stands, then makes the result anew with timerOf, so
// the rules are checked on the merged timer and not just on what was sent.
HttpReply ShowApi::_changeTimer(const RouteRequest &request) {
    const std::string id = segment(request, 4);
    OrRefusal<EditRequest> read = readEdit(request.http);
    if (const auto *refusal = std::get_if<Refusal>(&read)) {
        return refused(*refusal);
    }
    const EditRequest &edit = std::get<EditRequest>(read);
    if (const std::optional<Refusal> unknown = unknownKey(edit.body, isTimerField)) {
        return refused(*unknown);
    }
    const models::RoomState before = _state();
    const int index = before.indexOf(id);
    // The lookup is needed before the command, as there must be a timer to merge into; deleting
    // and moving leave an unknown id to the command.
    if (index < 0) {
        return refused({404, "id: no timer has this id"});
    }
    // Points into the list held by before, so before must outlive it.
    const models::Chronel &current = (*before.timers)[static_cast<std::size_t>(index)];
    Json fields = current.toJson();
    // Warnings left automatic follow a new duration, as in the timer editor.
    const models::TypedWarnings typed =
        models::typedWarnings(current.durationMs, current.warnYellowMs, current.warnRedMs);
    // Without its key, timerOf treats the warning as not given and it is worked out again. Sending
    // a duration of 1200000 for a 600000 timer with automatic warnings thus gives new ones, while
    // a typed warning keeps its value.
    if (!typed.yellowMs) {
        fields.erase("warn_yellow_ms");
    }
    if (!typed.redMs) {
        fields.erase("warn_red_ms");
    }
    // This must follow the erasing above, so that a warning sent in the request is kept. One sent
    // as null makes the warning automatic again.
    for (const auto &[key, value] : edit.body.items()) {
        if (key != "revision") {
            fields[key] = value;
        }
    }
    const OrRefusal<models::Chronel> timer = timerOf(fields);
    if (const auto *refusal = std::get_if<Refusal>(&timer)) {
        return refused(*refusal);
    }
    if (const RemoteControlEndpoint::Result no = _remote.edit({.kind = ShowCommandKind::UpdateTimer,
                                                               .timer = std::get<models::Chronel>(timer),
                                                               .basedOn = edit.basedOn})) {
        // The conflict shows the state read before the command, the same one the fields were
        // merged into.
        return editRefused(*no, before, timerJson(before, static_cast<std::size_t>(index)));
    }
    const models::RoomState now = _state();
    // The timer is looked up by its id in the new state instead of reusing the earlier index.
    return jsonReply(200, timerJson(now, static_cast<std::size_t>(now.indexOf(id))), now.revisions.show);
}

// Answers with the list that remains, since the timer itself is gone.
HttpReply ShowApi::_deleteTimer(const RouteRequest &request) {
    const std::string id = segment(request, 4);
    OrRefusal<EditRequest> read = readEdit(request.http);
    if (const auto *refusal = std::get_if<Refusal>(&read)) {
        return refused(*refusal);
    }
    const EditRequest &edit = std::get<EditRequest>(read);
    // Read before the command, so that a conflict can still show the timer.
    const models::RoomState before = _state();
    if (const RemoteControlEndpoint::Result no =
            _remote.edit({.kind = ShowCommandKind::DeleteTimer, .timerId = id, .basedOn = edit.basedOn})) {
        const int index = before.indexOf(id);
        // If the id is not in the list, a conflict has no item to show and "current" is null.
        return editRefused(*no, before,
                           index < 0 ? Json() : timerJson(before, static_cast<std::size_t>(index)));
    }
    const models::RoomState now = _state();
    return jsonReply(200, timerListJson(now), now.revisions.show);
}

// Answers with the whole list, because moving one timer also shifts others.
HttpReply ShowApi::_moveTimer(const RouteRequest &request) {
    const std::string id = segment(request, 4);
    OrRefusal<EditRequest> read = readEdit(request.http);
    if (const auto *refusal = std::get_if<Refusal>(&read)) {
        return refused(*refusal);
    }
    const EditRequest &edit = std::get<EditRequest>(read);
    if (const std::optional<Refusal> unknown =
            unknownKey(edit.body, [](const std::string &key) { return key == "position"; })) {
        return refused(*unknown);
    }
    // A missing position is no fault here: it goes on as an empty index, and the command decides
    // what to make of it.
    const OrRefusal<std::optional<std::int64_t>> position = positionOf(edit.body);
    if (const auto *refusal = std::get_if<Refusal>(&position)) {
        return refused(*refusal);
    }
    const models::RoomState before = _state();
    if (const RemoteControlEndpoint::Result no =
            _remote.edit({.kind = ShowCommandKind::MoveTimer,
                          .timerId = id,
                          .index = std::get<std::optional<std::int64_t>>(position),
                          .basedOn = edit.basedOn})) {
        const int index = before.indexOf(id);
        return editRefused(*no, before,
                           index < 0 ? Json() : timerJson(before, static_cast<std::size_t>(index)));
    }
    const models::RoomState now = _state();
    return jsonReply(200, timerListJson(now), now.revisions.show);
}

HttpReply ShowApi::_clearTimers(const RouteRequest &request) {
    // Nothing but the revision is taken from the body.
    OrRefusal<EditRequest> read = readEdit(request.http);
    if (const auto *refusal = std::get_if<Refusal>(&read)) {
        return refused(*refusal);
    }
    const EditRequest &edit = std::get<EditRequest>(read);
    if (const RemoteControlEndpoint::Result no =
            _remote.edit({.kind = ShowCommandKind::ClearTimers, .basedOn = edit.basedOn})) {
        const models::RoomState now = _state();
        return editRefused(*no, now, timerListJson(now));
    }
    const models::RoomState now = _state();
    return jsonReply(200, timerListJson(now), now.revisions.show);
}

// The body is the exported file itself, not an object with fields, and its Content-Type picks the
// reader; a request without a matching type is refused rather than guessed at.
HttpReply ShowApi::_importTimers(const RouteRequest &request) {
    const bool csv = contentTypeIs(request.http, "text/csv");
    if (!csv && !contentTypeIs(request.http, "application/json")) {
        return refused({415, "Content-Type: expected text/csv or application/json"});
    }
    const QByteArray &body = request.http.body;
    // Checked on the raw bytes because QString::fromUtf8 replaces invalid ones without a word,
    // which would alter titles and notes.
    if (models::findInvalidUtf8(std::string_view(body.constData(), static_cast<std::size_t>(body.size())))) {
        return refused({400, "body: text is not valid UTF-8"});
    }
    // An empty object is passed because the file has no place for a revision: here it can come
    // from If-Match alone.
    const OrRefusal<std::optional<std::uint64_t>> revision = basedOn(request.http, Json::object());
    if (const auto *refusal = std::get_if<Refusal>(&revision)) {
        return refused(*refusal);
    }
    const TimerExportImportService exchange(_clock);
    const QString text = QString::fromUtf8(body);
    std::vector<models::Chronel> timers = csv ? exchange.importFromCSV(text) : exchange.importFromJSON(text);
    // An empty result stops here with a 400, so a file without timers does not become a command.
    if (timers.empty()) {
        return refused({400, "body: no timer found"});
    }
    // Counted now because the list is moved into the command below.
    const std::size_t count = timers.size();
    if (const RemoteControlEndpoint::Result no =
            _remote.edit({.kind = ShowCommandKind::ImportTimers,
                          .text = csv ? "CSV" : "JSON",
                          .timers = std::move(timers),
                          .basedOn = std::get<std::optional<std::uint64_t>>(revision)})) {
        const models::RoomState now = _state();
        return editRefused(*no, now, timerListJson(now));
    }
    const models::RoomState now = _state();
    Json answer = timerListJson(now);
    answer["imported"] = count;
    return jsonReply(200, answer, now.revisions.show);
}

// The format must be named exactly, in lower case. A missing one reads as an empty string and gets
// the same 400, as there is no default.
HttpReply ShowApi::_exportTimers(const RouteRequest &request) const {
    const QString format = QUrlQuery(request.http.url).queryItemValue(QStringLiteral("format"));
    if (format != QLatin1String("csv") && format != QLatin1String("json")) {
        return refused({400, "format: expected csv or json"});
    }
    const models::RoomState state = _state();
    const TimerExportImportService exchange(_clock);
    const bool csv = format == QLatin1String("csv");
    HttpReply reply{
        .status = 200,
        .contentType = csv ? "text/csv; charset=utf-8" : "application/json",
        .body = (csv ? exchange.exportToCSV(*state.timers) : exchange.exportToJSON(*state.timers)).toUtf8()};
    // Set by hand because the body is text and not a Json value, in the same form jsonReply uses.
    reply.setHeader("ETag", '"' + QByteArray::number(static_cast<qulonglong>(state.revisions.show)) + '"');
    return reply;
}

HttpReply ShowApi::_changeSettings(const RouteRequest &request) {
    OrRefusal<EditRequest> read = readEdit(request.http);
    if (const auto *refusal = std::get_if<Refusal>(&read)) {
        return refused(*refusal);
    }
    const EditRequest &edit = std::get<EditRequest>(read);
    // Starts with nothing set; a key that was not sent leaves its member untouched.
    models::ShowSettingsChanges changes;
    // The whole body is checked before the command is sent, so one bad key stops the request and
    // the good ones before it have no effect.
    for (const auto &[key, value] : edit.body.items()) {
        if (key == "revision") {
            continue;
        }
        // Picks the member a true-or-false key belongs to; nullptr means that the key is of
        // another kind or unknown.
        std::optional<bool> *flag = key == "auto_advance"    ? &changes.autoAdvance
                                    : key == "overtime"      ? &changes.overtime
                                    : key == "on_the_clock"  ? &changes.onTheClock
                                    : key == "full_blackout" ? &changes.fullBlackout
                                    : key == "blackout"      ? &changes.blackout
                                                             : nullptr;
        if (flag != nullptr) {
            // Null is refused as well: a switch can be left out but not emptied.
            if (!value.is_boolean()) {
                return refused({400, key + ": expected true or false"});
            }
            *flag = value.get<bool>();
        } else if (key == "planned_start") {
            // A null and an unreadable time both give no minutes, so the test below asks for null
            // itself to tell the two apart.
            const std::optional<int> minutes =
                value.is_string() ? models::parseTimeOfDay(value.get<std::string>()) : std::nullopt;
            if (!value.is_null() && !minutes) {
                return refused({400, "planned_start: expected a time of day HH:MM, or null"});
            }
            changes.plannedStartMinutes = minutes;
        } else if (key == "sounds") {
            // The sounds are read against those now in the state, unless this request has already
            // set some.
            const models::ShowSoundsRead sounds =
                models::readShowSounds(value, changes.sounds.value_or(_state().sounds));
            if (!sounds.sounds) {
                return refused({400, sounds.field + ": " + sounds.error});
            }
            changes.sounds = sounds.sounds;
        } else {
            return refused({400, key + ": unknown field"});
        }
    }
    const models::RoomState before = _state();
    if (const RemoteControlEndpoint::Result no =
            _remote.edit({.kind = ShowCommandKind::Settings, .settings = changes, .basedOn = edit.basedOn})) {
        return editRefused(*no, before, settingsJson(before));
    }
    const models::RoomState now = _state();
    return jsonReply(200, settingsJson(now), now.revisions.show);
}

HttpReply ShowApi::_changeLook(const RouteRequest &request) {
    OrRefusal<EditRequest> read = readEdit(request.http);
    if (const auto *refusal = std::get_if<Refusal>(&read)) {
        return refused(*refusal);
    }
    const EditRequest &edit = std::get<EditRequest>(read);
    const models::RoomState before = _state();
    // The current look as JSON serves two purposes: it is the base the sent values are laid over,
    // and its keys are the list of fields that may be sent.
    Json fields = before.customization.toJson();
    for (const auto &[key, value] : edit.body.items()) {
        if (key == "revision") {
            continue;
        }
        // A field the look does not write in toJson therefore counts as unknown.
        if (!fields.contains(key)) {
            return refused({400, key + ": unknown field"});
        }
        fields[key] = value;
    }
    models::ViewerCustomization look;
    try {
        look = models::ViewerCustomization::fromJson(fields);
    } catch (const models::JsonFormatError &error) {
        // The reader throws on a value of the wrong type; the message is turned into one that
        // begins with the field's name.
        return refused(fieldFault(error.what()));
    }
    // Tested on the merged look, so the position already stored must be valid too, even if the
    // request did not send one.
    if (!models::ViewerCustomization::isLogoPosition(look.logoPosition)) {
        return refused({400, "logo_position: expected top-left, top-right, bottom-left or bottom-right"});
    }
    // The command carries the whole merged look, not just the fields that were sent.
    if (const RemoteControlEndpoint::Result no =
            _remote.edit({.kind = ShowCommandKind::Look, .look = look, .basedOn = edit.basedOn})) {
        return editRefused(*no, before, lookJson(before));
    }
    const models::RoomState now = _state();
    return jsonReply(200, lookJson(now), now.revisions.show);
}

// The body is the picture itself, so the revision can come from If-Match alone, as for an import.
HttpReply ShowApi::_putImage(const RouteRequest &request, bool logo) {
    const QByteArray &bytes = request.http.body;
    // The kind of picture is told from its bytes, not from the Content-Type, and the extension
    // found is used in the file's name below.
    const QString extension = FileHostingService::imageExtension(bytes);
    if (extension.isEmpty()) {
        return refused({415, "body: expected a PNG, JPEG or WebP picture"});
    }
    const OrRefusal<std::optional<std::uint64_t>> revision = basedOn(request.http, Json::object());
    if (const auto *refusal = std::get_if<Refusal>(&revision)) {
        return refused(*refusal);
    }
    const models::RoomState before = _state();
    const std::optional<std::uint64_t> based = std::get<std::optional<std::uint64_t>>(revision);
    // Checked before the file is written, so a refused picture leaves nothing behind.
    if (based && before.revisions.look > *based) {
        // The look's own revision is compared, not the show's. If the look last changed at 10, a
        // client at 12 passes even when the show has reached 15; if it changed at 14, the same
        // client gets this 412 with the look as it stands.
        return editRefused({412, "revision: changed at revision " + std::to_string(before.revisions.look) +
                                     ", after " + std::to_string(*based)},
                           before, lookJson(before));
    }
    // Without a hosting service there is nowhere to write, and the look is left as it was.
    if (_hosting == nullptr) {
        return refused({503, "storage: no place to keep pictures"});
    }
    // Named after their bytes: a display that kept an earlier picture never shows it for a new one.
    const QString name =
        QLatin1String(logo ? "logo-" : "background-") +
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16)) +
        QLatin1Char('.') + extension;
    // The 16 hex digits in the name are the first 8 bytes of the SHA-256 digest, so sending the
    // same picture again for the same use gives the same name. The file is written before the
    // command because the command carries its URL.
    const FileHostingService::Result hosted = _hosting->hostBytes(name, bytes);
    if (!hosted.ok()) {
        return refused({500, "storage: " + hosted.error->toStdString()});
    }
    const std::string url = FileHostingService::getLocalUrl(hosted.value).toStdString();
    // Only the one URL is replaced; the rest of the look is taken over from the state read above.
    const models::ViewerCustomization look = logo ? before.customization.copyWith({.logoUrl = url})
                                                  : before.customization.copyWith({.backgroundUrl = url});
    if (const RemoteControlEndpoint::Result no =
            _remote.edit({.kind = ShowCommandKind::Look, .look = look, .basedOn = based})) {
        return editRefused(*no, before, lookJson(before));
    }
    const models::RoomState now = _state();
    return jsonReply(200, lookJson(now), now.revisions.show);
}

// Takes the picture out of the look and sends the result as a Look command. The hosting service is
// not asked to remove the file.
HttpReply ShowApi::_deleteImage(const RouteRequest &request, bool logo) {
    OrRefusal<EditRequest> read = readEdit(request.http);
    if (const auto *refusal = std::get_if<Refusal>(&read)) {
        return refused(*refusal);
    }
    const EditRequest &edit = std::get<EditRequest>(read);
    const models::RoomState before = _state();
    const models::ViewerCustomization look =
        logo ? before.customization.removeLogo() : before.customization.removeBackground();
    if (const RemoteControlEndpoint::Result no =
            _remote.edit({.kind = ShowCommandKind::Look, .look = look, .basedOn = edit.basedOn})) {
        return editRefused(*no, before, lookJson(before));
    }
    const models::RoomState now = _state();
    return jsonReply(200, lookJson(now), now.revisions.show);
}

HttpReply ShowApi::_undo(const RouteRequest &request) {
    OrRefusal<EditRequest> read = readEdit(request.http);
    if (const auto *refusal = std::get_if<Refusal>(&read)) {
        return refused(*refusal);
    }
    // The command is sent with nothing but its kind, and a refusal goes back without the list of
    // timers.
    if (const RemoteControlEndpoint::Result no = _remote.edit({.kind = ShowCommandKind::Undo})) {
        return refused(*no);
    }
    const models::RoomState now = _state();
    return jsonReply(200, timerListJson(now), now.revisions.show);
}

HttpReply ShowApi::_automations() const {
    const models::RoomState state = _state();
    return jsonReply(200, models::automationsToJson(*state.automations), state.revisions.show);
}

// Replaces the automations as a whole: the form is read on its own, not laid over the present
// rules. No starting revision is read, hence jsonObject and not readEdit.
HttpReply ShowApi::_putAutomations(const RouteRequest &request) {
    OrRefusal<Json> body = jsonObject(request.http);
    if (const auto *refusal = std::get_if<Refusal>(&body)) {
        return refused(*refusal);
    }
    const Json &form = std::get<Json>(body);
    if (const std::optional<Refusal> unknown =
            unknownKey(form, [](const std::string &key) { return key == "rules" || key == "osc_feed"; })) {
        return refused(*unknown);
    }
    models::AutomationsRead read = models::readAutomations(form);
    if (!read.automations) {
        // Besides the message, the field at fault gets a key of its own, so a client can point to
        // it without taking the text apart.
        return jsonReply(400, Json{{"error", read.field + ": " + read.error}, {"field", read.field}},
                         _state().revisions.show);
    }
    if (const RemoteControlEndpoint::Result no = _remote.edit(
            {.kind = ShowCommandKind::Automations, .automations = std::move(read.automations)})) {
        return refused(*no);
    }
    // Reads the state again, so the answer is the same as a GET made right after the change.
    return _automations();
}

// The timecode settings are the machine's, not the show's: no revision, no ETag.
HttpReply ShowApi::_timecode() const {
    // An empty status means that there are no listeners, answered as 503 because the request
    // itself is not at fault.
    const std::optional<models::TimeCodeStatus> status = _remote.timecode();
    if (!status) {
        return refused({503, "timecode: no timecode listeners here"});
    }
    // Built by hand because jsonReply puts an ETag on its answers.
    return {.status = 200,
            .contentType = "application/json",
            .body = QByteArray::fromStdString(models::dumpCompact(models::timeCodeStatusJson(*status)))};
}

HttpReply ShowApi::_changeTimecode(const RouteRequest &request) {
    const OrRefusal<Json> body = jsonObject(request.http);
    if (const auto *refusal = std::get_if<Refusal>(&body)) {
        return refused(*refusal);
    }
    // The present status is needed first, since the changes are laid over its settings; without
    // listeners there is no base to change.
    const std::optional<models::TimeCodeStatus> status = _remote.timecode();
    if (!status) {
        return refused({503, "timecode: no timecode listeners here"});
    }
    std::variant<models::TimeCodeSettings, models::FieldFault> next =
        models::changedTimeCodeSettings(status->settings, std::get<Json>(body));
    if (const auto *fault = std::get_if<models::FieldFault>(&next)) {
        return refused({400, fault->field + ": " + fault->message});
    }
    if (const RemoteControlEndpoint::Result no =
            _remote.edit({.kind = ShowCommandKind::Timecode,
                          .timecode = std::get<models::TimeCodeSettings>(std::move(next))})) {
        return refused(*no);
    }
    // Asks the endpoint for the status again instead of echoing the settings sent, so the client
    // sees what holds after the change.
    return _timecode();
}

} // namespace chronel::services
