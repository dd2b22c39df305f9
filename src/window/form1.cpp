#include "window/form1.h"

#include "base/convert.h"

namespace tessaly::window {

namespace {

constexpr Rgb kDarkRed{128, 0, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kLightGrey{192, 192, 192};

// The key filter sets of the numeric boxes; the chrome's filter reads them.
constexpr TextView kDigitsComma = u"0123456789,";
// A set judges single characters, not the whole text, so code that reads such a box still has to
// parse it and cope with an empty one.
constexpr TextView kDigits = u"0123456789";
// The blank lets Text1 take digits separated by spaces, such as "1 3 5".
constexpr TextView kDigitsBlank = u"0123456789 ";
constexpr TextView kDigitsPoint = u"0123456789.";

// Writes all three properties each time: a call without a tip or an alignment resets them to empty
// and left. Settings of a box's own, such as its colour or length limit, therefore follow the
// call.
void Input(TextBox& box, TextView text, TextView tip = {}, Align align = Align::Left)
{
    box.setText(text);
    box.setToolTip(tip);
    box.setAlignment(align);
}

} // namespace

// An equal caption returns early, so repeated writes of the same text do not make the view redraw.
void WindowFrame::setCaption(TextView caption)
{
    if (caption_ == caption)
        return;
    caption_ = Text(caption);
    changed();
}

// Both measures are stored before the single notification, so the observer does not see a new
// width with an old height. Unlike the caption, an unchanged size notifies as well.
void WindowFrame::setSize(int widthTwips, int heightTwips)
{
    width_ = widthTwips;
    height_ = heightTwips;
    changed();
}

Form1::Form1()
{
    window.setCaption(u"Tessaly");
    window.setSize(15168, 8388); // the designed client size; start-up shows the open size

    Frame1.setCaption(u"越南河内五分彩");
    Frame2.setCaption(u"设置坐标(万位)");
    Frame3.setCaption(u"选号设置");
    Frame4.setCaption(u"动态位");

    Txtkey.setToolTip(u"Key值,请保存你自己的Key值,防止开奖延迟");
    Txtkey.setMasked(true);
    Combo2.setText(u"彩种");
    Combo2.setToolTip(u"彩种");
    for (std::size_t i = 0; i < 10; ++i)
        Tww[i].setToolTip(FormatInt(static_cast<int>(i)));
    Tww[10].setToolTip(u"10 任意");
    Tww[11].setToolTip(u"10");
    Tww[11].setVisible(false);
    Tbt.setToolTip(u"倍率坐标");
    Tok.setToolTip(u"一键投注坐标");
    Twj.setToolTip(u"外接复制坐标");
    Input(Twj1, u"0,0", u"最前 ");
    Input(Texcha, u"0", u"上下纵坐标差");
    Input(Txtcishu, u"30", u"计划投注次数", Align::Centre);
    Input(Texshu, u"0123456789");
    Texshu.setLocked(true);
    Input(Tjiange, u"30", {}, Align::Centre);
    Input(Tnew, u"800", {}, Align::Centre);
    Input(Txuanhaojiange, u"20", {}, Align::Centre);
    Input(Tbuju, u"1", {}, Align::Centre);
    Input(txtcls, u"30");
    Check1.setCaption(u"外接复制");
    Check1.setToolTip(u"可外接01计划");
    Check3.setCaption(u"报警止步");
    Check5.setCaption(u"演练");
    Check5.setToolTip(u"只显示点位,不点击不按键");
    Option1[0].setCaption(u"个位 ");
    Option1[1].setCaption(u"十位 ");
    Option1[2].setCaption(u"百位 ");
    Option1[3].setCaption(u"千位 ");
    Option1[4].setCaption(u"万位 ");
    for (std::size_t i = 0; i < Option1.size(); ++i) {
        for (std::size_t j = 0; j < Option1.size(); ++j)
            Option1[i].group.push_back(&Option1[j]);
    }
    Input(Text1, u"", u"下注数字空格隔开", Align::Centre);
    Combo1.setText(u"定位胆");
    Combo1.setToolTip(u"定位胆");
    Input(Text6, u"5", u"码数 最大数字9", Align::Centre);
    Text6.setMaxLength(2);
    Text6.setForeColor(kRed);
    Input(Tjiangjin, u"19.70", u"奖金倍率");
    Input(Tyczq, u"7", u"周期数", Align::Centre);
    Tyczq.setMaxLength(2);
    Tyczq.setForeColor(kRed);
    Input(Text4, u"1", u"倍投数", Align::Centre);
    Text4.setForeColor(kRed);
    Input(Text5, u"1", u"倍数", Align::Centre);
    Text5.setForeColor(kRed);
    Input(Tbts, u"", u"倍投数列逗号隔开");
    Tbts.setMultiLine(true);
    Input(Textshang, u"10", u"止损上限", Align::Centre);
    Textshang.setForeColor(kRed);
    Input(Textxia, u"15", u"止损下限", Align::Centre);
    Textxia.setForeColor(kBlue);

    CmdSave.setCaption(u"保存设置");
    Cmdxiugai.setCaption(u"修改以上数字");
    Cmdxiugai.setVisible(false);
    Ctj.setCaption(u"刷新开奖历史记录");
    Cshuahao.setCaption(u"立刻刷新冷热号");
    cmdtest.setCaption(u"手动");
    Cmdzidong.setCaption(u"自动");
    Cmdstop.setCaption(u"停注");
    Cmdstop.setEnabled(false);
    Cmdqudian.setCaption(u"取点");
    Cmdqudian.setToolTip(u"逐个指向坐标点,按F8取点(或停留3秒),Esc取消");
    Cmdshidian.setCaption(u"试点");
    Cmdshidian.setToolTip(u"能截屏时先取投注页面的参照(号码按钮各点两次,不投注),再依次移到各坐标点");
    Cmddaochu.setCaption(u"导出");
    Cmddaochu.setToolTip(u"导出账本(CSV)");
    Cmdhuice.setCaption(u"回测");
    Cmdhuice.setToolTip(u"用当前彩种和设置回放历史开奖 (Ctrl+B)");

    Label2.setBold(true);
    Label2.setFontSize(12);
    Label2.setForeColor(kDarkRed);
    Label4.setCaption(u"预测周期：");
    Label5.setCaption(u"平台网址");
    Label5.setToolTip(u"推荐网址");
    Label6.setCaption(u"倍投：");
    Label7.setCaption(u"0-6>>");
    Label8.setCaption(u"7-10>>");
    Label9.setCaption(u"倍数>>");
    Label10.setCaption(u"投注>>");
    Label11.setCaption(u"×");
    Label12.setCaption(u"注册地址");
    Label13.setCaption(u"外接复制>>");
    Label14.setCaption(u"      ");
    Label15.setCaption(u"纵坐标差>");
    Label16.setCaption(u"▼");
    Label16.setToolTip(u"展开");
    Label17.setCaption(u"▲");
    Label17.setToolTip(u"闭合");
    Label18.setCaption(u"盈利：");
    Label19.setCaption(u"厘：");
    Label19.setToolTip(u"切换模式");
    Label21.setCaption(u"清");
    Label21.setToolTip(u"双击清除记录");
    Label22.setCaption(u"中后停投");
    Label24.setCaption(u"同步时间");
    Label25.setCaption(u"0");
    Label26.setCaption(u"出号间隔:");
    Label27.setCaption(u"刷新频率(毫秒):");
    Label28.setCaption(u"Zephrin");
    Label28.setOpaque(true);
    Label28.setBackColor(kYellow);
    Label28.setForeColor(kRed);
    Label30.setCaption(u"位差:");
    Label30.setToolTip(u"遗漏与实际位置差,0最小");
    Label33.setCaption(u"▼");
    Label34.setCaption(u"▲");
    for (std::size_t i = 0; i < Label35.size(); ++i) {
        Label35[i].setCaption(u"克制是取胜的法宝");
        Label35[i].setFontSize(18);
    }
    Label35[0].setForeColor(kWhite);
    Label35[1].setForeColor(kLightGrey);
    Label36.setCaption(u"清屏行数:");
    Label37.setCaption(u"F");
    Label37.setToolTip(u"互反");
    Label38.setCaption(u"Key值获取：");
    Label39.setCaption(u"Cls");

    for (RichTextBox* hidden : {&Rdaxiao, &Rshutong, &Rdandu})
        hidden->setVisible(false);
    Tgua.setVisible(false);
    Shape1.setFillStyle(FillStyle::Transparent);
    Shape2.forEach([](Shape& slot) { slot.setShape(ShapeKind::Circle); }); // the panel's circles

    // Key filters of the numeric boxes.
    Tbts.setKeyFilter(kDigitsComma);
    Tww.forEach([](TextBox& box) { box.setKeyFilter(kDigitsComma); });
    for (TextBox* box : {&Tbt, &Tok, &Twj})
        box->setKeyFilter(kDigitsComma);
    for (TextBox* box : {&Texcha, &Tyczq, &Text4, &Text5, &Text6, &Txuanhaojiange, &Tjiange, &Tnew})
        box->setKeyFilter(kDigits);
    for (TextBox* box : {&Txtcishu, &Text1})
        box->setKeyFilter(kDigitsBlank);
    for (TextBox* box : {&Textshang, &Textxia})
        box->setKeyFilter(kDigitsPoint);

    Timer1.setInterval(1000);
    Timer1.setEnabled(true);
    Timer2.setInterval(1000);
    Timer2.setEnabled(true);
    Timer3.setInterval(1000);
    Timer3.setEnabled(false);
    Timer4.setInterval(100);
    Timer4.setEnabled(false);
}

} // namespace tessaly::window
