/*
 * Answers the HTTP requests on the operator's list of displays: addRoutes() ties each path and
 * method to a handler, which checks its input, passes the work to the display directory and turns
 * the outcome into a reply. The handlers ask isComplete() before they call anything else on the
 * directory, and take the display's number from the path through displayIdOf(). A body is read and
 * checked in full before the directory is told to act, so one at fault changes nothing. Failures
 * travel as Refusal values until refused() makes replies of them.
 */
#include "services/server/displays_api.h"

#include "models/remote/remote_command.h"

#include <QDateTime>

#include <variant>

namespace chronel::services {

namespace {

using models::Json;
using Refusal = RemoteControlEndpoint::Refusal;

// As the window's field takes it.
constexpr std::size_t maxNameChars = 60;

HttpReply refused(const Refusal &refusal) {
    return RemoteControlEndpoint::refusalReply(refusal);
}

// Milliseconds since the epoch as UTC text, whatever the machine's time zone: 1500 gives
// "1970-01-01T00:00:01.500Z".
std::string isoTime(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// An absent figure becomes null, so the key stays in the row and a client can tell "no figure"
// from 0.
Json optionalNumber(const std::optional<double> &value) {
    return value ? Json(*value) : Json(nullptr);
}

// The caller passes the time in, so the rows of one list have ages measured from the same instant.
// An age is held at 0 when the last contact is later than nowMs: contact at 5000 with nowMs at
// 4900 would otherwise give -100.
Json rowJson(const DisplayRow &row, std::int64_t nowMs) {
    const DisplayInfo &display = row.display;
    return {{"id", display.id},
            {"client_id", display.clientId},
            {"name", row.name},
            {"label", row.label},
            {"role", row.role.toJson()},
            {"address", display.address.toStdString()},
            {"view", display.view},
            {"user_agent", display.userAgent},
            {"rtt_ms", optionalNumber(display.rttMs)},
            {"clock_offset_ms", optionalNumber(display.clockOffsetMs)},
            {"connected_at", isoTime(display.connectedAt)},
            {"last_contact", isoTime(display.lastContactAt)},
            {"last_contact_ms", std::max<std::int64_t>(0, nowMs - display.lastContactAt)}};
}

// The display number of /api/v1/displays/{id}/...; none when it is not one.
std::optional<std::uint64_t> displayIdOf(const RouteRequest &request) {
    bool ok = false;
    // Split at its slashes, "/api/v1/displays/7/identify" starts with an empty part, so "7" is
    // part 4. Where there is no such part, value() gives an empty string, which fails the
    // conversion just as a word does.
    const qulonglong id = request.http.url.path().split(QLatin1Char('/')).value(4).toULongLong(&ok);
    return ok ? std::optional<std::uint64_t>(id) : std::nullopt;
}

// Shared by the handlers, so a number that cannot be read and one that no display has get the same
// answer.
const Refusal unknownDisplay{404, "display: no display with this id is connected"};

// The changes a PATCH body asks for, or the refusal naming the field at fault.
std::variant<DisplayChanges, Refusal> changesOf(const Json &body) {
    // Filled by the keys present alone; a field the body leaves out stays as DisplayChanges starts
    // it. The first fault ends the reading and drops the fields already taken.
    DisplayChanges changes;
    for (const auto &[key, value] : body.items()) {
        if (key == "name") {
            if (!value.is_string()) {
                return Refusal{400, "name: expected a text"};
            }
            const QString name = QString::fromStdString(value.get<std::string>());
            // Counts UTF-16 units, not bytes: 60 accented letters pass though they take 120 bytes
            // in UTF-8, while an emoji beyond the basic plane counts as two.
            if (static_cast<std::size_t>(name.size()) > maxNameChars) {
                return Refusal{400, "name: 60 characters at most"};
            }
            changes.name = name.toStdString();
        } else if (key == "view") {
            // Null must be caught before the lookup below, which takes strings alone and would
            // refuse it.
            if (value.is_null()) {
                changes.view = std::optional<models::DisplayView>();
                continue;
            }
            const std::optional<models::DisplayView> view =
                value.is_string() ? models::displayViewFromName(value.get<std::string>()) : std::nullopt;
            if (!view) {
                return Refusal{400, "view: expected full, timer, schedule, next or null"};
            }
            changes.view = view;
        } else if (key == "blackout") {
            if (!value.is_boolean()) {
                return Refusal{400, "blackout: expected true or false"};
            }
            changes.blackout = value.get<bool>();
        } else {
            // Refused rather than skipped, so a misspelt field does not pass for a change that was
            // made.
            return Refusal{400, key + ": unknown field"};
        }
    }
    return changes;
}

} // namespace

// The handlers hold this, so the API must outlive the routes it appends.
void DisplaysApi::addRoutes(RouteTable &routes) {
    const auto add = [&](const char *path, QList<QByteArray> methods, models::CommandRight right, bool body,
                         Route::Handler handler) {
        // A route that takes no body gets a limit of 0 bytes.
        routes.add(
            privateRoute(path, std::move(methods), right, body ? maxBodyBytes : 0, std::move(handler)));
    };
    using models::CommandRight;
    add("/api/v1/displays", {"GET", "HEAD"}, CommandRight::read, false,
        [this](const RouteRequest &) { return _list(); });
    add("/api/v1/displays/{id}", {"PATCH"}, CommandRight::settings, true,
        [this](const RouteRequest &request) { return _change(request); });
    add("/api/v1/displays/{id}/identify", {"POST"}, CommandRight::settings, false,
        [this](const RouteRequest &request) { return _identify(request); });
    // POST and DELETE share this path and one handler; the flag tells it whether there is a
    // message to read from the body.
    add("/api/v1/displays/{id}/message", {"POST"}, CommandRight::settings, true,
        [this](const RouteRequest &request) { return _message(request, true); });
    add("/api/v1/displays/{id}/message", {"DELETE"}, CommandRight::settings, false,
        [this](const RouteRequest &request) { return _message(request, false); });
}

// Goes through the directory's whole list at each call; the caller must have checked isComplete()
// first.
std::optional<DisplayRow> DisplaysApi::_row(std::uint64_t displayId) const {
    for (DisplayRow &row : _directory.list()) {
        if (row.display.id == displayId) {
            // Moving the row out is right only as long as list() builds a new list for each call.
            return std::move(row);
        }
    }
    return std::nullopt;
}

HttpReply DisplaysApi::_list() const {
    Json list = Json::array();
    // An incomplete directory gives an empty list with status 200, where _change() answers 503.
    if (_directory.isComplete()) {
        const std::int64_t now = _clock.nowMs();
        for (const DisplayRow &row : _directory.list()) {
            list.push_back(rowJson(row, now));
        }
    }
    return RemoteControlEndpoint::jsonReply(200, {{"displays", list}});
}

HttpReply DisplaysApi::_change(const RouteRequest &request) {
    if (!_directory.isComplete()) {
        return refused({503, "displays: unavailable"});
    }
    const std::optional<std::uint64_t> id = displayIdOf(request);
    if (!id) {
        return refused(unknownDisplay);
    }
    const std::variant<Json, Refusal> body = RemoteControlEndpoint::jsonBody(request.http);
    if (const auto *fault = std::get_if<Refusal>(&body)) {
        return refused(*fault);
    }
    const std::variant<DisplayChanges, Refusal> changes = changesOf(std::get<Json>(body));
    if (const auto *fault = std::get_if<Refusal>(&changes)) {
        return refused(*fault);
    }
    // No lookup goes before this: change() itself reports a display that is gone, which ends in
    // the 404.
    switch (_directory.change(*id, std::get<DisplayChanges>(changes))) {
    case DisplayChangeOutcome::Unknown:
        return refused(unknownDisplay);
    case DisplayChangeOutcome::Anonymous:
        return refused({409, "display: it has not said its id yet; nothing to keep a name or a role under"});
    case DisplayChangeOutcome::Applied:
        break;
    }
    // Read again so that the reply shows the row as it is after the change; a display no longer
    // listed by now gets the 404.
    const std::optional<DisplayRow> row = _row(*id);
    return row ? RemoteControlEndpoint::jsonReply(200, rowJson(*row, _clock.nowMs()))
               : refused(unknownDisplay);
}

HttpReply DisplaysApi::_identify(const RouteRequest &request) {
    const std::optional<std::uint64_t> id = displayIdOf(request);
    // The order matters: the directory is asked only once it is complete, and the id is used only
    // once there is one.
    if (!_directory.isComplete() || !id || !_directory.identify(*id)) {
        return refused(unknownDisplay);
    }
    return {.status = 204};
}

// The message's text and colour are read as the show's message command reads them.
HttpReply DisplaysApi::_message(const RouteRequest &request, bool show) {
    const std::optional<std::uint64_t> id = displayIdOf(request);
    // Looked up first because message() only answers yes or no: a missing display must give 404
    // here, not the 409 below.
    if (!_directory.isComplete() || !id || !_row(*id)) {
        return refused(unknownDisplay);
    }
    std::string text;
    // For DELETE, the empty text and this colour go to message() unchanged.
    models::MessageColor color = models::MessageColor::green;
    if (show) {
        const std::variant<Json, Refusal> body = RemoteControlEndpoint::jsonBody(request.http);
        if (const auto *fault = std::get_if<Refusal>(&body)) {
            return refused(*fault);
        }
        const auto command = models::parseRemoteCommand("message", std::get<Json>(body));
        if (const auto *error = std::get_if<models::RemoteCommandError>(&command)) {
            return refused({400, error->message});
        }
        text = std::get<models::RemoteCommand>(command).text;
        color = std::get<models::RemoteCommand>(command).color;
    }
    if (!_directory.message(*id, text, color)) {
        return refused({409, "display: this display does not take messages of its own"});
    }
    return {.status = 204};
}

} // namespace chronel::services
