/*
 * Maps an icon's name to a function that draws it, and paints that drawing scaled to the item.
 * Setting the name or colour stores the value, signals it and requests a repaint; the scene graph
 * later calls paint, which looks the name up in a table shared by the icons, fits the painter to a
 * centred square and hands the drawing a Pen. Drawings keep no state: they build paths in grid
 * coordinates and stroke or fill them in the one colour. A new icon needs just a table entry,
 * since known and paint read the same table.
 */
#include "ui/common/icon_item.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <map>

namespace chronel::ui {

namespace {

// Every icon is drawn on a 24 × 24 grid; the painter scales it to the item.
struct Pen {
    // Borrowed from the paint call, so a Pen must not be kept after its drawing returns.
    QPainter &p;
    QColor color;
    // The width is in grid units and grows with the item: the default 2 becomes 4 at 48 × 48. Half
    // of it falls outside the path, so a circle of radius 9.5 reaches 10.5 from its centre, still
    // inside the grid's 12.
    void stroke(const QPainterPath &path, qreal width = 2.0) const {
        // Clears the brush an earlier fill may have left; otherwise closed outlines would be
        // filled in.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    // Paths fill by Qt's default odd-even rule, so parts overlapping within one path would cancel
    // into a hole. Parts combined for a single fill are therefore kept apart.
    void fill(const QPainterPath &path) const {
        // A pen left by an earlier stroke would fatten the shape by half its width.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path);
    }
};

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // Draws the last edge back to the first point, which a stroked polygon such as the one in
    // upload_file needs; a fill would close by itself.
    path.closeSubpath();
    return path;
}

QPainterPath circle(QPointF centre, qreal radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath line(QPointF from, QPointF to) {
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

QPainterPath stopwatch() {
    // The dial sits 1.5 below the grid's centre to leave room for the crown at y = 3. Its stroked
    // bottom edge then lies at 13.5 + 7.5 + 1 = 22.
    QPainterPath path = circle({12, 13.5}, 7.5);
    path.addPath(line({12, 13.5}, {12, 9.5}));
    path.addPath(line({9.5, 3}, {14.5, 3}));
    path.addPath(line({18, 6.5}, {19.5, 5}));
    return path;
}

QPainterPath eye() {
    QPainterPath path({2, 12});
    // A quadratic curve only goes halfway to its control point: from y = 12 towards 2 it peaks at
    // 7. The lids thus span 7 to 17 and leave room for the pupil's 9 to 15.
    path.quadTo({12, 2}, {22, 12});
    path.quadTo({12, 22}, {2, 12});
    path.addEllipse(QPointF(12, 12), 3, 3);
    return path;
}

using Drawing = std::function<void(const Pen &)>;

// Built on the first call and read-only afterwards. Initialising a static local is thread-safe,
// which matters because known can be read on the GUI thread while painting happens on the render
// thread. Names must be unique: a repeated key keeps just one of its drawings.
const std::map<QString, Drawing> &drawings() {
    static const std::map<QString, Drawing> all{
        {"timer", [](const Pen &pen) { pen.stroke(stopwatch()); }},
        {"timer_off",
         [](const Pen &pen) {
             pen.stroke(stopwatch());
             pen.stroke(line({3, 3}, {21, 21}));
         }},
        {"play",
         [](const Pen &pen) {
             // The triangle's centroid is at x = (8 + 19 + 8) / 3, about 11.7, so it looks centred
             // although its box is not.
             pen.fill(polygon({{8, 5}, {19, 12}, {8, 19}}));
         }},
        {"pause",
         [](const Pen &pen) {
             QPainterPath bars;
             bars.addRoundedRect(6, 5, 4, 14, 1, 1);
             bars.addRoundedRect(14, 5, 4, 14, 1, 1);
             pen.fill(bars);
         }},
        {"play_circle",
         [](const Pen &pen) {
             pen.stroke(circle({12, 12}, 9.5));
             pen.fill(polygon({{10, 8}, {16, 12}, {10, 16}}));
         }},
        {"skip_previous",
         [](const Pen &pen) {
             // The tip stops at 9.5 and the bar ends at 8, so the two stay separate parts of one
             // fill.
             QPainterPath shape = polygon({{18, 6}, {18, 18}, {9.5, 12}});
             shape.addRect(6, 6, 2, 12);
             pen.fill(shape);
         }},
        {"skip_next",
         [](const Pen &pen) {
             QPainterPath shape = polygon({{6, 6}, {6, 18}, {14.5, 12}});
             shape.addRect(16, 6, 2, 12);
             pen.fill(shape);
         }},
        {"replay",
         [](const Pen &pen) {
             QPainterPath arc;
             // Angles run counter-clockwise from three o'clock: the arc starts at 110°, sweeps
             // 290° and ends at 400°, which is 40°, leaving a 70° gap at the top right. Without
             // arcMoveTo, arcTo would first draw a line from the origin.
             arc.arcMoveTo(QRectF(4.5, 5, 15, 15), 110);
             arc.arcTo(QRectF(4.5, 5, 15, 15), 110, 290);
             pen.stroke(arc);
             // The arrowhead covers the arc's starting end, near (9.4, 5.5), and points into the
             // gap.
             pen.fill(polygon({{6.5, 2.5}, {11.5, 5.5}, {7, 9}}));
         }},
        {"share",
         [](const Pen &pen) {
             QPainterPath dots = circle({18, 5}, 2.8);
             dots.addPath(circle({6, 12}, 2.8));
             dots.addPath(circle({18, 19}, 2.8));
             pen.fill(dots);
             // The links run from centre to centre, so their ends disappear in the dots.
             QPainterPath links = line({6, 12}, {18, 5});
             links.addPath(line({6, 12}, {18, 19}));
             pen.stroke(links, 1.6);
         }},
        {"settings",
         [](const Pen &pen) {
             QPainterPath teeth;
             for (int i = 0; i < 8; ++i) {
                 QTransform turn;
                 turn.translate(12, 12);
                 // The transform turns a point about the origin first and then moves it to the
                 // grid's centre. For i = 2, a turn of 90° takes (0, -6) and (0, -10) to (18, 12)
                 // and (22, 12), the tooth on the right.
                 turn.rotate(i * 45.0);
                 teeth.addPath(turn.map(line({0, -6}, {0, -10})));
             }
             pen.stroke(teeth, 3.0);
             // The ring's band runs from 5.4 to 7.6, so teeth starting at 6 join it without a gap.
             pen.stroke(circle({12, 12}, 6.5), 2.2);
             pen.fill(circle({12, 12}, 2.5));
         }},
        {"add",
         [](const Pen &pen) {
             QPainterPath cross = line({12, 5}, {12, 19});
             cross.addPath(line({5, 12}, {19, 12}));
             pen.stroke(cross, 2.4);
         }},
        {"clear_all",
         [](const Pen &pen) {
             QPainterPath lines = line({5, 7}, {19, 7});
             lines.addPath(line({4, 12}, {18, 12}));
             lines.addPath(line({3, 17}, {17, 17}));
             pen.stroke(lines, 2.2);
         }},
        {"edit",
         [](const Pen &pen) {
             pen.fill(polygon({{4, 20}, {5, 15.5}, {15.5, 5}, {19, 8.5}, {8.5, 19}}));
             pen.fill(polygon({{16.5, 4}, {18, 2.5}, {21.5, 6}, {20, 7.5}}));
         }},
        {"delete",
         [](const Pen &pen) {
             QPainterPath bin;
             bin.addRoundedRect(6, 7, 12, 14, 1.5, 1.5);
             pen.fill(bin);
             // At width 2 the lid covers y = 4 to 6, leaving one unit clear above the bin's top at
             // 7.
             QPainterPath lid = line({4, 5}, {20, 5});
             lid.addPath(line({9.5, 3}, {14.5, 3}));
             pen.stroke(lid, 2.0);
         }},
        {"warning",
         [](const Pen &pen) {
             QPainterPath sign = polygon({{12, 2.5}, {22.5, 20.5}, {1.5, 20.5}});
             pen.fill(sign);
             // Clear erases to transparent instead of painting, so the exclamation mark is a hole
             // showing whatever lies behind the icon, in any icon colour.
             pen.p.setCompositionMode(QPainter::CompositionMode_Clear);
             QPainterPath mark;
             mark.addRect(11, 9, 2, 6);
             mark.addRect(11, 16.5, 2, 2);
             pen.fill(mark);
             // Puts back the normal mode, or later drawing with this painter would erase too.
             pen.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
         }},
        {"visibility", [](const Pen &pen) { pen.stroke(eye()); }},
        {"visibility_off",
         [](const Pen &pen) {
             pen.stroke(eye());
             pen.stroke(line({3, 3}, {21, 21}));
         }},
        {"bolt",
         [](const Pen &pen) {
             pen.fill(polygon({{13, 2}, {5, 13.5}, {11, 13.5}, {10, 22}, {19, 9.5}, {13, 9.5}}));
         }},
        {"table_chart",
         [](const Pen &pen) {
             QPainterPath grid;
             grid.addRoundedRect(3.5, 4.5, 17, 15, 1.5, 1.5);
             // The dividers split the height of 15 into three rows of 5 and end on the frame.
             grid.addPath(line({3.5, 9.5}, {20.5, 9.5}));
             grid.addPath(line({3.5, 14.5}, {20.5, 14.5}));
             grid.addPath(line({9.5, 4.5}, {9.5, 19.5}));
             pen.stroke(grid, 1.8);
         }},
        {"code",
         [](const Pen &pen) {
             QPainterPath brackets({8, 7});
             brackets.lineTo(3.5, 12);
             brackets.lineTo(8, 17);
             brackets.moveTo(16, 7);
             brackets.lineTo(20.5, 12);
             brackets.lineTo(16, 17);
             pen.stroke(brackets, 2.2);
         }},
        {"upload",
         [](const Pen &pen) {
             QPainterPath arrow = line({12, 16}, {12, 4});
             arrow.moveTo(7, 9);
             arrow.lineTo(12, 4);
             arrow.lineTo(17, 9);
             arrow.addPath(line({5, 20}, {19, 20}));
             pen.stroke(arrow, 2.2);
         }},
        {"download",
         [](const Pen &pen) {
             QPainterPath arrow = line({12, 4}, {12, 15});
             arrow.moveTo(7, 10);
             arrow.lineTo(12, 15);
             arrow.lineTo(17, 10);
             arrow.addPath(line({5, 20}, {19, 20}));
             pen.stroke(arrow, 2.2);
         }},
        {"upload_file",
         [](const Pen &pen) {
             QPainterPath file = polygon({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}});
             // Completes the folded corner whose slanted edge, (14, 3) to (19, 8), is already in
             // the outline.
             file.moveTo(14, 3);
             file.lineTo(14, 8);
             file.lineTo(19, 8);
             file.addPath(line({12.5, 18}, {12.5, 11}));
             file.moveTo(9.5, 14);
             file.lineTo(12.5, 11);
             file.lineTo(15.5, 14);
             pen.stroke(file, 1.8);
         }},
        {"import_export",
         [](const Pen &pen) {
             QPainterPath arrows = line({8, 20}, {8, 4});
             arrows.moveTo(4, 8);
             arrows.lineTo(8, 4);
             arrows.lineTo(12, 8);
             arrows.addPath(line({16, 4}, {16, 20}));
             arrows.moveTo(12, 16);
             arrows.lineTo(16, 20);
             arrows.lineTo(20, 16);
             pen.stroke(arrows, 2.0);
         }},
        {"check",
         [](const Pen &pen) {
             QPainterPath tick({4.5, 12.5});
             tick.lineTo(9.5, 17.5);
             tick.lineTo(19.5, 6.5);
             pen.stroke(tick, 2.6);
         }},
        {"arrow_back",
         [](const Pen &pen) {
             QPainterPath arrow = line({20, 12}, {5, 12});
             arrow.moveTo(11, 5.5);
             arrow.lineTo(4.5, 12);
             arrow.lineTo(11, 18.5);
             pen.stroke(arrow, 2.2);
         }},
        {"dns",
         [](const Pen &pen) {
             QPainterPath racks;
             racks.addRoundedRect(3.5, 4, 17, 6.5, 1.5, 1.5);
             racks.addRoundedRect(3.5, 13.5, 17, 6.5, 1.5, 1.5);
             pen.stroke(racks, 1.8);
             // Each light is centred on its rack's height: 4 + 6.5 / 2 = 7.25 and 13.5 + 6.5 / 2 =
             // 16.75.
             QPainterPath lights = circle({7.5, 7.25}, 1.2);
             lights.addPath(circle({7.5, 16.75}, 1.2));
             pen.fill(lights);
         }},
        {"playlist_play",
         [](const Pen &pen) {
             QPainterPath lines = line({3, 6}, {15, 6});
             lines.addPath(line({3, 11}, {15, 11}));
             // This line is shorter to make room for the triangle, which starts at x = 14.
             lines.addPath(line({3, 16}, {10, 16}));
             pen.stroke(lines, 2.2);
             pen.fill(polygon({{14, 13.5}, {21, 17.5}, {14, 21.5}}));
         }},
        {"stop",
         [](const Pen &pen) {
             QPainterPath square;
             square.addRect(6, 6, 12, 12);
             pen.fill(square);
         }},
        {"content_copy",
         [](const Pen &pen) {
             QPainterPath sheets;
             sheets.addRoundedRect(8.5, 7.5, 11, 13, 1.5, 1.5);
             // Just the visible edges of the sheet behind, left open so that no line crosses the
             // front sheet. The curve rounds its corner by the same 1.5.
             sheets.moveTo(15.5, 4.5);
             sheets.lineTo(6, 4.5);
             sheets.quadTo(4.5, 4.5, 4.5, 6);
             sheets.lineTo(4.5, 17);
             pen.stroke(sheets, 1.8);
         }},
        {"list",
         [](const Pen &pen) {
             QPainterPath dots = circle({4.5, 6.5}, 1.4);
             dots.addPath(circle({4.5, 12}, 1.4));
             dots.addPath(circle({4.5, 17.5}, 1.4));
             pen.fill(dots);
             QPainterPath lines = line({9, 6.5}, {20, 6.5});
             lines.addPath(line({9, 12}, {20, 12}));
             lines.addPath(line({9, 17.5}, {20, 17.5}));
             pen.stroke(lines, 2.0);
         }},
        {"palette",
         [](const Pen &pen) {
             QPainterPath board({12, 2.5});
             board.cubicTo({6, 2.5}, {2.5, 7}, {2.5, 12});
             board.cubicTo({2.5, 17.5}, {6.5, 21.5}, {12, 21.5});
             // This curve and the next bend inwards to form the notch in the board's lower right.
             board.cubicTo({14, 21.5}, {14.5, 19}, {13, 17.5});
             board.cubicTo({11.5, 16}, {13, 14}, {15, 14});
             board.lineTo(17.5, 14);
             board.cubicTo({20, 14}, {21.5, 12}, {21.5, 10});
             board.cubicTo({21.5, 5.5}, {17, 2.5}, {12, 2.5});
             pen.stroke(board, 1.8);
             QPainterPath dots = circle({7, 11}, 1.5);
             dots.addPath(circle({9.5, 6.8}, 1.5));
             dots.addPath(circle({14.5, 6.8}, 1.5));
             dots.addPath(circle({17.5, 10.3}, 1.5));
             pen.fill(dots);
         }},
        {"image",
         [](const Pen &pen) {
             QPainterPath frame;
             frame.addRoundedRect(3.5, 4.5, 17, 15, 2, 2);
             pen.stroke(frame, 1.8);
             pen.fill(polygon({{6, 17}, {10, 11.5}, {13, 15}, {15, 12.5}, {18, 17}}));
         }},
        {"wallpaper",
         [](const Pen &pen) {
             QPainterPath corners({3, 8});
             corners.lineTo(3, 3);
             corners.lineTo(8, 3);
             // Each moveTo lifts the pen between corners; without it they would be joined into a
             // frame.
             corners.moveTo(16, 3);
             corners.lineTo(21, 3);
             corners.lineTo(21, 8);
             corners.moveTo(21, 16);
             corners.lineTo(21, 21);
             corners.lineTo(16, 21);
             corners.moveTo(8, 21);
             corners.lineTo(3, 21);
             corners.lineTo(3, 16);
             pen.stroke(corners, 1.8);
             pen.fill(polygon({{6.5, 17.5}, {10, 12.5}, {12.5, 15.5}, {14.5, 13}, {17.5, 17.5}}));
             pen.fill(circle({15.5, 8.5}, 1.6));
         }},
        {"close",
         [](const Pen &pen) {
             QPainterPath cross = line({6, 6}, {18, 18});
             cross.addPath(line({18, 6}, {6, 18}));
             pen.stroke(cross, 2.4);
         }},
        {"folder",
         [](const Pen &pen) {
             QPainterPath folder({2.5, 6});
             folder.lineTo(2.5, 19);
             folder.lineTo(21.5, 19);
             folder.lineTo(21.5, 8);
             folder.lineTo(11.5, 8);
             folder.lineTo(9.5, 5);
             folder.lineTo(3.5, 5);
             folder.closeSubpath();
             pen.fill(folder);
         }},
        {"link",
         [](const Pen &pen) {
             QPainterPath links;
             // A radius of half the height, 7 / 2 = 3.5, turns each rectangle into a pill. The two
             // overlap by one unit in the middle.
             links.addRoundedRect(2.5, 8.5, 10, 7, 3.5, 3.5);
             links.addRoundedRect(11.5, 8.5, 10, 7, 3.5, 3.5);
             pen.stroke(links, 1.8);
         }},
    };
    return all;
}

} // namespace

IconItem::IconItem(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Matches the grid, so an icon given no size is drawn at scale 1.
    setImplicitSize(24, 24);
}

void IconItem::setName(const QString &name) {
    if (name == _name) {
        return;
    }
    _name = name;
    // This signal also announces known, so _name has to hold the new value before handlers run.
    emit nameChanged();
    update();
}

void IconItem::setColor(const QColor &color) {
    if (color == _color) {
        return;
    }
    _color = color;
    emit colorChanged();
    update();
}

// The lookup is exact and case-sensitive, as in paint, so it tells whether paint has a drawing for
// the name.
bool IconItem::known() const {
    return drawings().contains(_name);
}

void IconItem::paint(QPainter *painter) {
    const auto drawing = drawings().find(_name);
    if (drawing == drawings().end() || width() <= 0 || height() <= 0) {
        return;
    }
    const qreal side = std::min(width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    // Translating before scaling keeps the offset in item units. For a 48 × 32 item, side is 32,
    // the offset (8, 0) and the scale 4/3, so the grid's centre (12, 12) lands on (24, 16), the
    // item's centre.
    painter->translate((width() - side) / 2, (height() - side) / 2);
    painter->scale(side / 24.0, side / 24.0);
    drawing->second(Pen{*painter, _color});
}

} // namespace chronel::ui
