import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The look of the displays: logo, background, clock and timecode, and a preview in the browser.
Pane {
    id: panel
    objectName: "viewerCustomizationControls"
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 16

    property alias viewModel: vm
    property alias logoSourceDialog: logoSourceDialog
    property alias backgroundSourceDialog: backgroundSourceDialog
    property alias logoUrlDialog: logoUrlDialog
    property alias backgroundUrlDialog: backgroundUrlDialog

    ViewerCustomizationViewModel {
        id: vm
        onMessage: (text, kind, durationMs) => {
            const window = panel.ApplicationWindow.window
            if (window && window.showMessage)
                window.showMessage(text, kind, durationMs)
        }
    }

    component SetImageBox: Rectangle {
        property alias text: line.text
        radius: 6
        color: Theme.withAlpha(Theme.green, 0.12)
        border.color: Theme.green
        implicitHeight: row.implicitHeight + 16
        Layout.fillWidth: true
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 8
            spacing: 8
            Icon {
                name: "check"
                color: Theme.green
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }
            Label {
                id: line
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
    }

    component Heading: Label {
        font.pixelSize: 15
        font.bold: true
        Layout.topMargin: 4
    }

    ColumnLayout {
        width: parent.width
        spacing: 12

        RowLayout {
            spacing: 8
            Icon {
                name: "palette"
                color: Theme.primary
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                text: "Personnalisation Viewer"
                font.pixelSize: 18
                font.bold: true
                Layout.fillWidth: true
            }
        }

        Heading {
            text: "Logo"
        }
        SetImageBox {
            objectName: "logoBox"
            visible: vm.hasLogo
            text: vm.logoLine
        }
        RowLayout {
            spacing: 8
            IconTextButton {
                objectName: "logoButton"
                text: vm.logoButtonText
                iconName: "image"
                onClicked: logoSourceDialog.open()
            }
            IconButton {
                objectName: "removeLogoButton"
                visible: vm.hasLogo
                iconName: "close"
                iconColor: Theme.red
                tip: "Supprimer logo"
                onClicked: vm.removeLogo()
            }
        }
        RowLayout {
            objectName: "logoLayoutRow"
            visible: vm.hasLogo
            spacing: 8
            Label {
                text: "Échelle: "
            }
            TextField {
                id: scaleField
                objectName: "scaleField"
                text: vm.scaleText
                onTextEdited: vm.scaleText = text
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                horizontalAlignment: TextInput.AlignHCenter
                Layout.preferredWidth: 80
                Accessible.name: "Échelle du logo"
            }
            Label {
                text: "Position: "
                Layout.leftMargin: 16
            }
            ComboBox {
                objectName: "positionBox"
                model: vm.positionChoices
                textRole: "label"
                valueRole: "value"
                currentIndex: vm.logoPositionIndex
                Layout.preferredWidth: 180
                Accessible.name: "Position du logo"
                onActivated: index => vm.chooseLogoPosition(vm.positionChoices[index].value)
            }
        }

        Heading {
            text: "Fond d'écran"
        }
        SetImageBox {
            objectName: "backgroundBox"
            visible: vm.hasBackground
            text: vm.backgroundLine
        }
        RowLayout {
            spacing: 8
            IconTextButton {
                objectName: "backgroundButton"
                text: vm.backgroundButtonText
                iconName: "wallpaper"
                onClicked: backgroundSourceDialog.open()
            }
            IconButton {
                objectName: "removeBackgroundButton"
                visible: vm.hasBackground
                iconName: "close"
                iconColor: Theme.red
                tip: "Supprimer fond"
                onClicked: vm.removeBackground()
            }
        }

        SwitchRow {
            objectName: "currentTimeSwitch"
            title: "Afficher l'heure actuelle"
            subtitle: "Affiche l'heure en cours sur le viewer"
            on: vm.showCurrentTime
            onSwitched: value => vm.showCurrentTime = value
            Layout.fillWidth: true
        }
        SwitchRow {
            objectName: "timecodeSwitch"
            title: "Afficher le timecode"
            subtitle: "Affiche le timecode sur le viewer"
            on: vm.showTimecode
            onSwitched: value => vm.showTimecode = value
            Layout.fillWidth: true
        }
        SwitchRow {
            objectName: "fullBlackoutSwitch"
            title: "Noir complet"
            subtitle: "Le blackout ne laisse que du noir : ni fond, ni logo, ni heure, ni timecode, ni état de connexion"
            on: vm.fullBlackout
            onSwitched: value => vm.fullBlackout = value
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Button {
                objectName: "resetCustomizationButton"
                text: "Réinitialiser"
                flat: true
                Layout.fillWidth: true
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: vm.clearCustomization()
                background: Rectangle {
                    implicitHeight: 40
                    radius: 4
                    color: parent.down ? Theme.withAlpha(Theme.primary, 0.2) : "transparent"
                    border.color: Theme.grey
                    y: (parent.height - height) / 2
                    height: 40
                }
            }
            IconTextButton {
                objectName: "previewButton"
                text: "Prévisualiser"
                iconName: "visibility"
                highlighted: true
                Layout.fillWidth: true
                onClicked: vm.previewViewer()
            }
        }
    }

    ImageSourceDialog {
        id: logoSourceDialog
        objectName: "logoSourceDialog"
        title: "Ajouter un logo"
        text: "Comment souhaitez-vous ajouter votre logo ?"
        onFileChosen: vm.pickLogoFile()
        onUrlChosen: logoUrlDialog.ask(vm.logoUrl)
    }
    ImageSourceDialog {
        id: backgroundSourceDialog
        objectName: "backgroundSourceDialog"
        title: "Ajouter un fond d'écran"
        text: "Comment souhaitez-vous ajouter votre fond d'écran ?"
        onFileChosen: vm.pickBackgroundFile()
        onUrlChosen: backgroundUrlDialog.ask(vm.backgroundUrl)
    }
    UrlInputDialog {
        id: logoUrlDialog
        objectName: "logoUrlDialog"
        title: "URL du logo"
        hint: "https://exemple.com/logo.png"
        onSubmitted: address => vm.setLogoAddress(address)
    }
    UrlInputDialog {
        id: backgroundUrlDialog
        objectName: "backgroundUrlDialog"
        title: "URL du fond d'écran"
        hint: "https://exemple.com/background.jpg"
        onSubmitted: address => vm.setBackgroundAddress(address)
    }
}
