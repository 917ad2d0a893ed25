/*
 * Supplies the common look of the program's Qt widgets as one style sheet text, from buttons,
 * menus and input fields to tabs, tables and scroll bars. The text is a constant in the program,
 * and the single function converts it to a QString and returns it. Nothing is applied here: the
 * look appears only when a caller sets the text on the application or on a widget, and then
 * reaches the widgets below it. The pictures for check marks and arrows are named by resource
 * paths under :/Img, so those resources must be part of the running program for the marks to show.
 */
#include "deskwidgets/TZ_QBiz_InitStyleSheet.h"

namespace {

// Rule order matters. The * rule gives the defaults, and rules naming a class override it, as
// QTableView does with its font. Between equally specific rules the later wins: a pressed button
// also matches :hover, so :pressed must follow it to set the background, while the hover border
// colour stays. Sizes depend on each other too: a scroll bar's end button is 10 pixels plus two
// 1-pixel borders, the 12 that the handle's margin keeps free at each end. Selectors such as
// BottomQueryArea match class names, so renaming such a class drops its rule.
const char* const kSharedStyleSheet = R"css(
*{
padding:0px;
margin:0px;
color:black;
font:13px "宋体";
}

QPushButton{
border:1px solid rgb(160,160,160);
background:rgb(240,240,240);
}
QPushButton:hover{
border-color:rgb(0,120,215);
background:rgb(180,215,243);
}
QPushButton:pressed{
background:rgb(128,188,235);
}

QMenu{
border:1px solid rgb(121,121,121);
background:qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(162,229,255,255), stop:1 rgba(202,227,245,255));
}
QMenu::item{
background:transparent;
border:1px solid transparent;
margin:2px;
padding:2px 20px;
}
QMenu::item:selected{
background:rgb(255,220,175);
border-color:rgb(79,159,219);
}

QCheckBox{
spacing:3px;
color:black;
}
QCheckBox:disabled{
color:gray;
}
QCheckBox::indicator{
width:12px;
height:12px;
border:1px solid rgb(160,160,160);
background:white;
}
QCheckBox::indicator:unchecked:hover,
QCheckBox::indicator:checked:hover{
border-color:rgb(0,120,215);
background:rgb(180,215,243);
}
QCheckBox::indicator:checked{
background:white;
background-image:url(:/Img/box_checked.png);
background-position:center;
background-repeat:no-repeat;
}

QLineEdit{
color:black;
background:white;
border:1px solid rgb(160,160,160);
}
QLineEdit:hover,
QLineEdit:focus{
border-color:rgb(0,120,215);
}
QLineEdit:disabled{
color:rgb(160,160,160);
border-color:rgb(160,160,160);
}

QSpinBox,
QDoubleSpinBox{
color:black;
background:white;
border:1px solid rgb(160,160,160);
}
QSpinBox:hover,
QDoubleSpinBox:hover,
QSpinBox:focus,
QDoubleSpinBox:focus{
border-color:rgb(0,120,215);
}
QSpinBox:disabled,
QDoubleSpinBox:disabled{
color:rgb(160,160,160);
border-color:rgb(160,160,160);
}
QSpinBox::up-button,
QDoubleSpinBox::up-button{
subcontrol-origin:border;
subcontrol-position:top right;
width:12px;
border:1px solid rgb(220,220,220);
background:rgb(240,240,240);
}
QSpinBox::down-button,
QDoubleSpinBox::down-button{
subcontrol-origin:border;
subcontrol-position:bottom right;
width:12px;
border:1px solid rgb(220,220,220);
background:rgb(240,240,240);
}
QSpinBox::up-button:hover,
QDoubleSpinBox::up-button:hover,
QSpinBox::down-button:hover,
QDoubleSpinBox::down-button:hover{
border-color:rgb(0,120,215);
background:rgb(180,215,243);
}
QSpinBox::up-button:pressed,
QDoubleSpinBox::up-button:pressed,
QSpinBox::down-button:pressed,
QDoubleSpinBox::down-button:pressed{
background:rgb(128,188,235);
}
QSpinBox::up-arrow,
QDoubleSpinBox::up-arrow{
image:url(:/Img/top_triangle.png);
}
QSpinBox::down-arrow,
QDoubleSpinBox::down-arrow{
image:url(:/Img/bottom_triangle.png);
}

QComboBox{
color:black;
background:white;
border:1px solid rgb(160,160,160);
}
QComboBox:hover{
border-color:rgb(0,120,215);
}
QComboBox:disabled{
color:rgb(160,160,160);
border-color:rgb(160,160,160);
}
QComboBox:editable{
background:white;
}
QComboBox::drop-down{
subcontrol-origin:padding;
subcontrol-position:top right;
width:12px;
border:none;
border-left:1px solid rgb(160,160,160);
background:rgb(240,240,240);
}
QComboBox::drop-down:hover{
border-left-color:rgb(0,120,215);
background:rgb(180,215,243);
}
QComboBox::down-arrow{
image:url(:/Img/bottom_triangle.png);
}
QComboBox QAbstractItemView{
background:white;
border:1px solid rgb(0,120,215);
font:13px "宋体";
}
QComboBox QAbstractItemView::item{
height:16px;
color:black;
background:white;
}
QComboBox QAbstractItemView::item:hover,
QComboBox QAbstractItemView::item:selected{
color:white;
background:rgb(0,120,215);
}

QTabWidget{
background:rgb(240,240,240);
}
QTabWidget::pane{
border:1px solid rgb(160,160,160);
margin-top:-1px;
background:rgb(240,240,240);
}
QTabWidget>QWidget{
border:1px solid rgb(160,160,160);
margin:3px;
}
QTabBar{
font:13px "宋体";
}
QTabBar::tab{
min-height:20px;
color:black;
background:rgb(240,240,240);
padding-left:10px;
padding-right:10px;
border:1px solid rgb(160,160,160);
border-top-left-radius:5px;
border-top-right-radius:5px;
margin-left:-1px;
}
QTabBar::tab:first{
margin-left:0px;
}
QTabBar::tab:!selected:hover{
background:white;
}
QTabBar::tab:selected{
border-bottom:none;
background:white;
}
QTabBar::close-button{
}
QTabBar::tear{
}
QTabBar::scroller{
}

QTableView{
font:13px "微软雅黑";
gridline-color:rgb(224,224,224);
border:1px solid rgb(160,160,160);
background:white;
alternate-background-color:rgb(229,221,207);
selection-color:white;
selection-background-color:rgb(85,170,173);
}
BottomQueryArea QTableView,
TopBasketListArea QTableView{
font:12px "微软雅黑";
}
QTableView::indicator{
width:12px;
height:12px;
margin-left:10px;
border:1px solid rgb(160,160,160);
background:white;
}
QTableView::indicator:unchecked:hover,
QTableView::indicator:checked:hover{
border-color:rgb(0,120,215);
background:rgb(180,215,243);
}
QTableView::indicator:checked{
background:white;
background-image:url(:/Img/box_checked.png);
background-position:center;
background-repeat:no-repeat;
}

QHeaderView{
border:0px;
background:rgb(240,240,240);
}
QHeaderView::section{
font:13px "微软雅黑";
height:25px;
width:50px;
border:1px solid white;
border-right-color:rgb(160,160,160);
border-bottom-color:rgb(160,160,160);
background:rgb(240,240,240);
}
QHeaderView::section:hover,
QHeaderView::section:checked{
background:rgb(220,220,220);
}
QHeaderView::section:pressed{
background:rgb(200,200,200);
}
QHeaderView::down-arrow{
}
QHeaderView::up-arrow{
}

QScrollArea{
background:transparent;
}

QScrollBar:vertical{
width:12px;
padding:0px;
margin:0px;
border:0px;
background:qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(200,200,200,255), stop:1 rgba(250,250,250,255));
}
QScrollBar::add-page:vertical,
QScrollBar::sub-page:vertical{
background:transparent;
}
QScrollBar::handle:vertical{
width:12px;
margin:12px 0px;
border:1px solid rgb(160,160,160);
background:qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(200,200,200,255), stop:0.522727 rgba(250,250,250,255), stop:1 rgba(200,200,200,255));
}
QScrollBar::handle:vertical:hover{
background:qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(180,180,180,255), stop:0.522727 rgba(250,250,250,255), stop:1 rgba(180,180,180,255));
}
QScrollBar::add-line:vertical{
subcontrol-origin:margin;
subcontrol-position:bottom;
height:10px;
border:1px solid rgb(160,160,160);
background:qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 rgba(210,210,210,255), stop:1 rgba(250,250,250,255));
}
QScrollBar::sub-line:vertical{
subcontrol-origin:margin;
subcontrol-position:top;
height:10px;
border:1px solid rgb(160,160,160);
background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(210,210,210,255), stop:1 rgba(250,250,250,255));
}
QScrollBar::add-line:vertical:hover,
QScrollBar::sub-line:vertical:hover{
background:rgb(220,220,220);
}
QScrollBar::down-arrow:vertical{
image:url(:/Img/bottom_triangle.png);
}
QScrollBar::up-arrow:vertical{
image:url(:/Img/top_triangle.png);
}

QScrollBar:horizontal{
height:12px;
padding:0px;
margin:0px;
border:0px;
background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(200,200,200,255), stop:1 rgba(250,250,250,255));
}
QScrollBar::add-page:horizontal,
QScrollBar::sub-page:horizontal{
background:transparent;
}
QScrollBar::handle:horizontal{
height:12px;
margin:0px 12px;
border:1px solid rgb(160,160,160);
background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(200,200,200,255), stop:0.522727 rgba(250,250,250,255), stop:1 rgba(200,200,200,255));
}
QScrollBar::handle:horizontal:hover{
background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(180,180,180,255), stop:0.522727 rgba(250,250,250,255), stop:1 rgba(180,180,180,255));
}
QScrollBar::add-line:horizontal{
subcontrol-origin:margin;
subcontrol-position:right;
width:10px;
border:1px solid rgb(160,160,160);
background:qlineargradient(spread:pad, x1:1, y1:0, x2:0, y2:0, stop:0 rgba(210,210,210,255), stop:1 rgba(250,250,250,255));
}
QScrollBar::sub-line:horizontal{
subcontrol-origin:margin;
subcontrol-position:left;
width:10px;
border:1px solid rgb(160,160,160);
background:qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(210,210,210,255), stop:1 rgba(250,250,250,255));
}
QScrollBar::add-line:horizontal:hover,
QScrollBar::sub-line:horizontal:hover{
background:rgb(220,220,220);
}
QScrollBar::right-arrow:horizontal{
image:url(:/Img/right_triangle.png);
}
QScrollBar::left-arrow:horizontal{
image:url(:/Img/left_triangle.png);
}
)css";

} // namespace

// Has no side effects and keeps no state, so it can be called any number of times and gives the
// same text. A sheet set on a widget itself takes precedence over one inherited from a parent or
// from the application, whatever the selectors. So where this text is set application-wide,
// BasicDialog's rule for #closeBtn still removes the border that the QPushButton rule here would
// draw. A widget whose own sheet leaves a property open, such as the font, still receives the
// value from here.
QString TZ_QBiz_InitStyleSheet()
{
    // The literal holds font names in Chinese characters, so its bytes must be read as UTF-8, and
    // the source has to be saved and compiled in that encoding. Read as Latin-1, the names would
    // match no installed font and Qt would fall back to another one, while the colours and sizes,
    // being plain ASCII, would still work. The conversion runs at each call and builds a new
    // string, so a caller that needs the text often can keep the result.
    return QString::fromUtf8(kSharedStyleSheet);
}
