#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

namespace chronel::services {

// Stand-in until the token store lands.
class RemoteTokenStore : public QObject {
    Q_OBJECT
public:
    explicit RemoteTokenStore(QObject *parent = nullptr) : QObject(parent) {}
    [[nodiscard]] QString token() const { return _token; }
    void regenerate() {
        _token = QStringLiteral("%1").arg(++_generation, 32, 16, QLatin1Char('0'));
        emit tokenChanged();
    }
    [[nodiscard]] bool matches(QStringView candidate) const { return candidate == _token; }
signals:
    void tokenChanged();

private:
    QString _token = QStringLiteral("0123456789abcdef0123456789abcdef");
    int _generation = 0;
};

} // namespace chronel::services
