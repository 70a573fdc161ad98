/*
 * Turns HTTP requests for talkback into calls on the desk's functions, and their results into JSON
 * replies. Each handler first checks that the desk is complete and answers 503 if it is not,
 * because calling an empty std::function would throw. Reading and acknowledging go through the
 * desk's log, while posting hands over a sender key, a display name and the text. The route
 * handlers capture this object, so it must outlive the table that holds them.
 */
#include "services/server/talkback_api.h"

#include "models/remote/session_role.h"
#include "services/remote/session_store.h"

#include <variant>

namespace chronel::services {

namespace {

using models::Json;
using Refusal = RemoteControlEndpoint::Refusal;

HttpReply refused(const Refusal &refusal) {
    return RemoteControlEndpoint::refusalReply(refusal);
}

const Refusal unavailable{503, "talkback: unavailable"};

// The role as the pages name it.
std::string roleLabel(models::SessionRole role) {
    switch (role) {
    case models::SessionRole::regie:
        return "Régie";
    case models::SessionRole::plateau:
        return "Plateau";
    case models::SessionRole::lecture:
        return "Lecture";
    }
    // Reached only by a value outside the enumerators; without a default case the compiler can
    // still warn when a new role is not handled.
    return "Plateau";
}

} // namespace

void TalkbackApi::addRoutes(RouteTable &routes) {
    const auto add = [&](const char *path, QList<QByteArray> methods, models::CommandRight right, bool body,
                         Route::Handler handler) {
        // A route without a body gets a limit of 0 bytes.
        routes.add(
            privateRoute(path, std::move(methods), right, body ? maxBodyBytes : 0, std::move(handler)));
    };
    using models::CommandRight;
    add("/api/v1/talkback", {"GET", "HEAD"}, CommandRight::read, false,
        [this](const RouteRequest &) { return _notes(); });
    add("/api/v1/talkback", {"POST"}, CommandRight::messages, true,
        [this](const RouteRequest &request) { return _post(request); });
    add("/api/v1/talkback/{id}/ack", {"POST"}, CommandRight::settings, false,
        [this](const RouteRequest &request) { return _acknowledge(request); });
}

HttpReply TalkbackApi::_notes() const {
    if (!_desk.isComplete()) {
        return refused(unavailable);
    }
    Json notes = Json::array();
    for (const models::TalkbackNote &note : _desk.log().notes()) {
        notes.push_back(note.toJson());
    }
    Json presets = Json::array();
    for (const std::string_view preset : models::TalkbackLog::presets) {
        presets.push_back(std::string(preset));
    }
    return RemoteControlEndpoint::jsonReply(
        200, {{"notes", notes}, {"presets", presets}, {"max_chars", models::TalkbackLog::maxTextChars}});
}

HttpReply TalkbackApi::_post(const RouteRequest &request) {
    if (!_desk.isComplete()) {
        return refused(unavailable);
    }
    const std::variant<Json, Refusal> body = RemoteControlEndpoint::jsonBody(request.http);
    if (const auto *fault = std::get_if<Refusal>(&body)) {
        return refused(*fault);
    }
    const Json &fields = std::get<Json>(body);
    // Only presence and type are checked here; a text the desk turns down comes back as a
    // TalkbackRefusal below.
    const auto text = fields.find("text");
    if (text == fields.end() || !text->is_string()) {
        return refused({400, "text: expected a text of 1 to 200 characters"});
    }
    // The sender: the session's name (its role when it has none), or the token's holder.
    std::string key = "token";
    std::string sender = "Télécommande";
    // Null when there is no session id, no session store or no session of that id; the token's key
    // and label then stay.
    const BrowserSession *session = request.sessionId && _remote.sessions() != nullptr
                                        ? _remote.sessions()->findById(*request.sessionId)
                                        : nullptr;
    if (session != nullptr) {
        // The prefix keeps a session's key apart from the plain "token", and the id keeps two
        // sessions of the same name apart.
        key = "session:" + session->id.toStdString();
        sender = session->name.isEmpty() ? roleLabel(session->role) : session->name.toStdString();
    }
    const auto posted = _desk.post(key, sender, text->get<std::string>());
    if (const auto *refusal = std::get_if<models::TalkbackRefusal>(&posted)) {
        if (refusal->retryAfterMs > 0) {
            // Rounded up to whole seconds: 1500 ms gives 2499 / 1000 = 2, and 1 ms gives 1 where
            // plain division would give 0.
            return refused({429, refusal->reason, static_cast<int>((refusal->retryAfterMs + 999) / 1000)});
        }
        return refused({400, refusal->reason});
    }
    return RemoteControlEndpoint::jsonReply(201, std::get<models::TalkbackNote>(posted).toJson());
}

HttpReply TalkbackApi::_acknowledge(const RouteRequest &request) {
    if (!_desk.isComplete()) {
        return refused(unavailable);
    }
    bool ok = false;
    // "/api/v1/talkback/7/ack" splits into "", "api", "v1", "talkback", "7", "ack", so the id is
    // at index 4. A missing or non-numeric part leaves ok false and ends in the 404 below.
    const std::uint64_t id = request.http.url.path().split(QLatin1Char('/')).value(4).toULongLong(&ok);
    const models::TalkbackNote *note = ok ? _desk.log().find(id) : nullptr;
    if (note == nullptr) {
        return refused({404, "talkback: no note of this id today"});
    }
    // The result is ignored: the note was just found, so a note seen already still gets 200. The
    // pointer is read again afterwards, so acknowledging must not move or remove the note in the
    // log.
    _desk.acknowledge(id);
    return RemoteControlEndpoint::jsonReply(200, note->toJson());
}

} // namespace chronel::services
