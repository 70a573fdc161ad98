#pragma once

#include "models/chronel.h"
#include "models/clock.h"
#include "models/exchange/configuration_document.h"
#include "services/storage/file_chooser.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace chronel::services {

// Outcome of a configuration import: the configuration, the error that stopped it, or neither when
// the operator cancelled the dialog.
struct ConfigurationImport {
    std::optional<models::ImportedConfiguration> configuration{};
    std::optional<QString> error{};
    [[nodiscard]] bool cancelled() const { return !configuration && !error; }
};

// Outcome of a configuration export: written, cancelled by the operator, or stopped by an error.
struct ConfigurationExport {
    bool written{};
    std::optional<QString> error{};
    [[nodiscard]] bool cancelled() const { return !written && !error; }
};

// Writes the running order and the automatic-advance setting into one configuration file placed
// with a save dialog, and reads such a file back through an open dialog. It never touches the
// show: applying an import is the caller's business. Answers come through callbacks, called once,
// when the dialog has answered; they never refer back to the service, which may be gone by then.
class ExportImportService {
public:
    using Exported = std::function<void(ConfigurationExport result)>;
    using Imported = std::function<void(ConfigurationImport result)>;

    // Neither is owned; both must outlive the dialogs this service opens.
    ExportImportService(const models::Clock &clock, FileChooser &chooser);

    // A failure is logged ("Erreur lors de l'export: ...") and given as the result's error, so that
    // the operator is not told a failed write was a cancel.
    void exportConfiguration(bool autoAdvance, const std::vector<models::Chronel> &timers, Exported done,
                             std::optional<int> plannedStartMinutes = std::nullopt,
                             const std::vector<models::MessagePreset> &messagePresets = {},
                             const models::Automations &automations = {}) const;

    // A failure is logged ("Erreur lors de l'import: ...") and given as the result's error.
    void importConfiguration(Imported done) const;

private:
    const models::Clock &_clock;
    FileChooser &_chooser;
};

} // namespace chronel::services
