#!/usr/bin/env python3
"""Writes the shop and settings panel templates (content/templates/PanelShop.json and
PanelSetting.json). Both scenes place them; each scene adds its own close button, since the
start screen and the gameplay scene close the panels through different controllers.

Run from the repository root: python3 tools/make_menu_panels.py
"""
import json
import os

BROWN = [0.55, 0.3, 0.1, 1]
DARK = [0.22, 0.16, 0.12, 1]
GOLD = [1, 0.9, 0.4, 1]
WHITE = [1, 1, 1, 1]


def rect(size, offset=(0, 0), anchor=(0.5, 0.5), pivot=(0.5, 0.5), stretch=False, order=None):
    if stretch:
        r = {"type": "UIRect", "stretch": True}
    else:
        r = {"type": "UIRect", "anchor": list(anchor), "pivot": list(pivot), "size": list(size),
             "offset": list(offset)}
    if order is not None:
        r["sortingOrder"] = order
    return r


def node(name, comps, children=None, active=True):
    n = {"name": name}
    if not active:
        n["active"] = False
    n["components"] = comps
    if children:
        n["children"] = children
    return n


def text(name, s, size, offset=(0, 0), font=28, color=WHITE, align="center", active=True, anchor=(0.5, 0.5)):
    return node(name, [rect(size, offset, anchor=anchor),
                       {"type": "UIText", "text": s, "fontSize": font, "color": color, "alignment": align}],
                active=active)


def image(name, sprite, size, offset=(0, 0), active=True, children=None, extra=None):
    comps = [rect(size, offset), {"type": "UIImage", "sprite": sprite}]
    if extra:
        comps += extra
    return node(name, comps, children, active)


def button(name, sprite, size, offset, target, cls, op, args=None, children=None, active=True):
    click = {"target": target, "class": cls, "op": op}
    if args is not None:
        click["args"] = args
    return node(name, [rect(size, offset), {"type": "UIImage", "sprite": sprite},
                       {"type": "UIButton", "onClick": click}], children, active)


# ---------------------------------------------------------------------------------------- shop

SHOP = "panelShop"
P = SHOP + "/card/"


def shop_button(name, op, args=None, **kw):
    return button(name, kw.pop("sprite", "ui/button"), kw.pop("size", (210, 54)), kw.pop("offset", (0, 0)),
                  SHOP, "shop", op, args, **kw)


def coin_button(name, op, price_text, offset):
    return shop_button(name, op, offset=offset, children=[
        image("icon", "ui/coin", (34, 34), (-66, 0)),
        text(price_text, "0", (130, 44), (22, 0), font=28, color=GOLD)])


def video_button(name, op, view_text, need_text, offset):
    return shop_button(name, op, offset=offset, sprite="ui/button_green", children=[
        image("icon", "menus/video", (42, 27), (-70, 0)),
        text(view_text, "0/", (70, 44), (-2, 0), font=28, align="right"),
        text(need_text, "0", (70, 44), (70, 0), font=28, align="left")])


def card(name, x, title, picture, extra, width=250, height=380):
    """A card of one good: its title, picture, then the good's own parts."""
    return node(name, [rect((width, height), (x, -10)), {"type": "UIImage", "sprite": "menus/card"}],
                extra[:1] + [text("title", title, (width - 20, 40), (0, height / 2 - 34), font=30, color=BROWN), picture] +
                extra[1:])


def skin_card(i, name, atlas, x):
    use = "btUse%d" % i
    parts = [image("backGroundSkin%d" % i, "menus/card_used", (250, 380), (0, 0), active=(i == 0),
                   children=[text("inUse", "IN USE", (200, 40), (0, -148), font=26, color=GOLD)])]
    if i == 0:
        parts.append(text("note", "ALWAYS YOURS", (230, 30), (0, 0), font=20, color=DARK))
    else:
        coin_text = "textcoinBt1" if i == 1 else "textCoinBt%d" % i
        group = "ListBt3" if i == 3 else "listBt%d" % i
        parts.append(text("textNoteBt%d" % i, "Unlimited", (230, 30), (0, 0), font=20, color=DARK))
        parts.append(node(group, [rect((230, 130), (0, -84))], [
            coin_button("btBuyCoin%d" % i, "btBuyByCoin%d" % i, coin_text, (0, 30)),
            video_button("btBuyAds%d" % i, "btBuyByAds%d" % i, "textView_ads_skin%d" % i, "textBtBuyAds%d" % i,
                         (0, -34))]))
        parts.append(node("text_unlock_Skin%d" % i, [rect((230, 40), (0, -84)),
                                                      {"type": "UIText", "text": "Complete level 1", "fontSize": 22,
                                                       "color": DARK}],
                          [image("lock", "ui/icon_lock", (52, 52), (0, 42))], active=False))
    parts.append(shop_button(use, "chooseSkin", [i], sprite="ui/button_green", size=(180, 58), offset=(0, -140),
                             active=False, children=[text("label", "USE", (170, 50), font=30)]))
    picture = node("preview", [rect((96, 128), (0, 74)), {"type": "UIImage", "sprite": atlas + "/idle_0"},
                               {"type": "skinPreview", "atlas": atlas}])
    return card("skin%d" % i, x, name, picture, parts)


def bullet_card(i, name, sprite, x):
    # i: 0 for the default bullet, 2 and 3 for the rented ones; chooseBullet takes 0, 1, 2.
    parts = [image("BbackGroundSkin%d" % i, "menus/card_used", (250, 380), (0, 0), active=(i == 0),
                   children=[text("inUse", "IN USE", (200, 40), (0, -148), font=26, color=GOLD)])]
    if i == 0:
        parts.append(text("note", "ALWAYS YOURS", (230, 30), (0, 0), font=20, color=DARK))
    else:
        group = "BListBt3" if i == 3 else "BlistBt2"
        parts.append(text("BtextNoteBt%d" % i, "Unlimited", (230, 30), (0, 0), font=20, color=DARK))
        parts.append(node(group, [rect((230, 130), (0, -84))], [
            coin_button("BbtBuyCoin%d" % i, "BbtBuyByCoin%d" % i, "BtextCoinBt%d" % i, (0, 30)),
            video_button("BbtBuyAds%d" % i, "BbtBuyByAds%d" % i, "BtextView_ads_skin%d" % i, "BtextBtBuyAds%d" % i,
                         (0, -34))]))
        parts.append(node("Btext_unlock_Skin%d" % i, [rect((230, 40), (0, -84)),
                                                       {"type": "UIText", "text": "Complete level 1", "fontSize": 22,
                                                        "color": DARK}],
                          [image("lock", "ui/icon_lock", (52, 52), (0, 42))], active=False))
    parts.append(shop_button("BbtUse%d" % i, "chooseBullet", [{0: 0, 2: 1, 3: 2}[i]], sprite="ui/button_green",
                             size=(180, 58), offset=(0, -140), active=False,
                             children=[text("label", "USE", (170, 50), font=30)]))
    return card("bullet%d" % i, x, name, image("picture", sprite, (144, 108), (0, 80)), parts)


def skill_card(n, name, sprite, x):
    s = str(n)
    parts = [
        text("textNameFreeBall" if n == 3 else "note", "15 BALL" if n == 3 else "ONE CHARGE", (230, 30), (0, 0),
             font=22, color=DARK),
        coin_button("SbtBuyCoin" + s, "SbtBuyByCoin" + s, "StextCoinBt" + s, (0, -54)),
        video_button("SbtBuyAds" + s, "SbtBuyByAds" + s, "StextView_ads_skin" + s, "StextBtBuyAds" + s, (0, -118)),
    ]
    return card("skill" + s, x, name, image("picture", sprite, (96, 96), (0, 80)), parts)


def tab(name, label, op, x, mark):
    return node(name, [rect((230, 64), (x, 205)), {"type": "UIImage", "sprite": "menus/tab"},
                       {"type": "UIButton", "onClick": {"target": SHOP, "class": "shop", "op": op}}],
                [text("label", label, (220, 56), font=28),
                 image(mark, "menus/select", (32, 16), (0, -44), active=(mark == "selectC"))])


def shop_template():
    xs4 = [-405, -135, 135, 405]
    characters = node("panelCharacter", [rect((1140, 400), (0, -15))], [
        skin_card(0, "JACK", "jack", xs4[0]), skin_card(1, "CANDY", "candy", xs4[1]),
        skin_card(2, "BOB", "bob", xs4[2]), skin_card(3, "HARRY", "harry", xs4[3])])
    bullets = node("panelBullet", [rect((1140, 400), (0, -15))], [
        bullet_card(0, "EMBER", "menus/bullet_basic", -270), bullet_card(2, "DARTS", "menus/bullet_darts", 0),
        bullet_card(3, "TRIPLE", "menus/bullet_triple", 270)], active=False)
    skills = node("panelSkill", [rect((1140, 400), (0, -15))], [
        skill_card(2, "ENERGY", "item_energy", -135), skill_card(3, "FREE SHOTS", "item_bullet", 135)], active=False)
    counters = node("listE_I", [rect((300, 50), (400, 266))], [
        image("iconEnergy", "item_energy", (40, 40), (-120, 0)),
        text("textImgenegry", "x0", (90, 44), (-50, 0), font=28, align="left"),
        image("iconInfinite", "item_bullet", (40, 40), (30, 0)),
        text("textImgInfinite", "x0", (90, 44), (100, 0), font=28, align="left")], active=False)
    coins = node("coins", [rect((220, 54), (-480, 266)), {"type": "UIImage", "sprite": "ui/panel_dark"}], [
        image("icon", "ui/coin", (38, 38), (-80, 0)),
        text("textCoin", "0", (150, 46), (20, 0), font=30, color=GOLD, align="left")])
    bottom = [
        button("btGift", "ui/button", (300, 64), (-300, -270), SHOP, "shop", "btWatchVideo",
               children=[image("icon", "menus/giftbox", (48, 48), (-112, 2)),
                         text("label", "FREE COINS", (220, 50), (24, 0), font=28)]),
        button("btPlay", "ui/button_green", (300, 64), (300, -270), SHOP, "shop", "btPlay",
               children=[text("textStratLV", "PLAY LEVEL 1", (290, 54), font=30)]),
    ]
    cardNode = node("card", [rect((1220, 640), (0, -20)), {"type": "UIImage", "sprite": "ui/panel"}],
                    [text("title", "SHOP", (400, 60), (0, 266), font=48, color=BROWN), coins, counters,
                     tab("btoC", "CHARACTERS", "openCharacter", -260, "selectC"),
                     tab("btoB", "BULLETS", "openBullet", 0, "selectB"),
                     tab("btoS", "SKILLS", "openSkill", 260, "selectS"),
                     characters, bullets, skills] + bottom)
    gift = node("panelGifBox", [rect(None, stretch=True, order=30), {"type": "UIPanel", "color": [0.03, 0.05, 0.12, 0.7]}], [
        node("card", [rect((560, 380)), {"type": "UIImage", "sprite": "ui/panel"}], [
            text("title", "FREE COINS", (500, 60), (0, 140), font=44, color=BROWN),
            image("box", "menus/giftbox", (96, 96), (-110, 30)),
            text("texrCoinGiftBox", "+0", (200, 70), (40, 30), font=52, color=GOLD, align="left"),
            button("btWatch", "ui/button_green", (320, 76), (0, -110), SHOP, "shop", "video",
                   children=[image("icon", "menus/video", (42, 27), (-110, 0)),
                             text("label", "WATCH VIDEO", (220, 60), (30, 0), font=30)]),
            button("btClose", "ui/bt_close", (64, 64), (250, 160), SHOP, "shop", "closePanelGiftBox")])],
        active=False)
    notice = text("shopTextError", "NO VIDEO AVAILABLE, TRY AGAIN LATER", (760, 60), (0, -200), font=32,
                  color=GOLD, active=False)
    need = node("shopNeedInternet", [rect((640, 120), order=40), {"type": "UIImage", "sprite": "ui/panel_dark"}],
                [text("label", "PLEASE CONNECT TO THE INTERNET", (620, 60), font=30)], active=False)

    refs = {}
    for i in (1, 2, 3):
        sk = P + "panelCharacter/skin%d/" % i
        group = sk + ("ListBt3" if i == 3 else "listBt%d" % i) + "/"
        refs.update({
            "btBuyCoin%d" % i: group + "btBuyCoin%d" % i, "btBuyAds%d" % i: group + "btBuyAds%d" % i,
            ("textcoinBt1" if i == 1 else "textCoinBt%d" % i):
                group + "btBuyCoin%d/" % i + ("textcoinBt1" if i == 1 else "textCoinBt%d" % i),
            "textBtBuyAds%d" % i: group + "btBuyAds%d/textBtBuyAds%d" % (i, i),
            "textView_ads_skin%d" % i: group + "btBuyAds%d/textView_ads_skin%d" % (i, i),
            "textNoteBt%d" % i: sk + "textNoteBt%d" % i,
            ("ListBt3" if i == 3 else "listBt%d" % i): group[:-1],
            "text_unlock_Skin%d" % i: sk + "text_unlock_Skin%d" % i,
        })
    for i in (0, 1, 2, 3):
        sk = P + "panelCharacter/skin%d/" % i
        refs["btUse%d" % i] = sk + "btUse%d" % i
        refs["backGroundSkin%d" % i] = sk + "backGroundSkin%d" % i
    for i in (2, 3):
        bc = P + "panelBullet/bullet%d/" % i
        group = bc + ("BListBt3" if i == 3 else "BlistBt2") + "/"
        refs.update({
            "BbtBuyCoin%d" % i: group + "BbtBuyCoin%d" % i, "BbtBuyAds%d" % i: group + "BbtBuyAds%d" % i,
            "BtextCoinBt%d" % i: group + "BbtBuyCoin%d/BtextCoinBt%d" % (i, i),
            "BtextBtBuyAds%d" % i: group + "BbtBuyAds%d/BtextBtBuyAds%d" % (i, i),
            "BtextView_ads_skin%d" % i: group + "BbtBuyAds%d/BtextView_ads_skin%d" % (i, i),
            "BtextNoteBt%d" % i: bc + "BtextNoteBt%d" % i,
            ("BListBt3" if i == 3 else "BlistBt2"): group[:-1],
            "Btext_unlock_Skin%d" % i: bc + "Btext_unlock_Skin%d" % i,
        })
    for i in (0, 2, 3):
        bc = P + "panelBullet/bullet%d/" % i
        refs["BbtUse%d" % i] = bc + "BbtUse%d" % i
        refs["BbackGroundSkin%d" % i] = bc + "BbackGroundSkin%d" % i
    for n in (2, 3):
        sc = P + "panelSkill/skill%d/" % n
        refs["StextCoinBt%d" % n] = sc + "SbtBuyCoin%d/StextCoinBt%d" % (n, n)
        refs["StextBtBuyAds%d" % n] = sc + "SbtBuyAds%d/StextBtBuyAds%d" % (n, n)
        refs["StextView_ads_skin%d" % n] = sc + "SbtBuyAds%d/StextView_ads_skin%d" % (n, n)
    refs.update({
        "textImgenegry": P + "listE_I/textImgenegry", "textImgInfinite": P + "listE_I/textImgInfinite",
        "textNameFreeBall": P + "panelSkill/skill3/textNameFreeBall",
        "panelCharacter": P + "panelCharacter", "panelBullet": P + "panelBullet", "panelSkill": P + "panelSkill",
        "btoC": P + "btoC", "btoB": P + "btoB", "btoS": P + "btoS",
        "selectC": P + "btoC/selectC", "selectB": P + "btoB/selectB", "selectS": P + "btoS/selectS",
        "listE_I": P + "listE_I", "textStratLV": P + "btPlay/textStratLV", "textCoin": P + "coins/textCoin",
        "panelGifBox": SHOP + "/panelGifBox", "texrCoinGiftBox": SHOP + "/panelGifBox/card/texrCoinGiftBox",
        "textError": SHOP + "/shopTextError", "popupNeedInternet": SHOP + "/shopNeedInternet",
    })
    comp = {"type": "shop", "spriteBtcharacterDefault": "menus/tab_on", "spriteBtcharacterAfter": "menus/tab"}
    comp.update(refs)
    return node(SHOP, [rect(None, stretch=True, order=20), {"type": "UIPanel", "color": [0.03, 0.05, 0.12, 0.82]}, comp],
                [cardNode, gift, notice, need], active=False)


# ------------------------------------------------------------------------------------ settings

SET = "panelSetting"


def toggle(name, label, op, sprite, y):
    return node("row" + name, [rect((520, 80), (0, y))], [
        text("label", label, (300, 60), (-100, 0), font=34, color=BROWN, align="left"),
        button(name, sprite, (72, 72), (180, 0), SET, "setting", op)])


def link(name, label, url, x):
    return button(name, "ui/button", (200, 56), (x, 0), SET, "setting", "BtLink", [url],
                  children=[text("label", label, (190, 50), font=24)])


# The controls page: kept above the bottom banner's strip (the gameplay settings show it), a row per action with its keys and its pad buttons, each a button that
# rebinds it; the rows are in the order of the page's action numbers.
ACTIONS = (("left", "LEFT"), ("right", "RIGHT"), ("jump", "JUMP"), ("fire", "FIRE"), ("ice", "ICE"),
           ("pause", "PAUSE"))


def controls_row(i, name, label):
    return node("row_" + name, [rect((800, 50), (0, 130 - 54 * i))], [
        text("label", label, (220, 50), (-280, 0), font=30, color=BROWN, align="left"),
        button("btKey_" + name, "ui/button", (280, 48), (20, 0), SET, "controlsPage", "rebindKey", [i],
               children=[text("label", "-", (270, 46), font=22)]),
        button("btPad_" + name, "ui/button", (220, 48), (290, 0), SET, "controlsPage", "rebindPad", [i],
               children=[text("label", "-", (210, 46), font=22)])])


def controls_page():
    cardNode = node("card", [rect((860, 560), (0, 20)), {"type": "UIImage", "sprite": "ui/panel"}], [
        text("title", "CONTROLS", (600, 56), (0, 230), font=42, color=BROWN),
        text("headAction", "ACTION", (220, 34), (-280, 180), font=22, color=DARK, align="left"),
        text("headKey", "KEY", (280, 34), (20, 180), font=22, color=DARK),
        text("headPad", "GAMEPAD", (220, 34), (290, 180), font=22, color=DARK)]
        + [controls_row(i, n, l) for i, (n, l) in enumerate(ACTIONS)]
        + [text("textHintControls", "PICK A KEY OR BUTTON TO CHANGE IT", (800, 36), (0, -186), font=22, color=DARK),
           button("btResetControls", "ui/button", (220, 56), (-140, -238), SET, "controlsPage", "resetControls",
                  children=[text("label", "RESET", (210, 50), font=26)]),
           button("btCloseControls", "ui/button", (220, 56), (140, -238), SET, "controlsPage", "closeControls",
                  children=[text("label", "BACK", (210, 50), font=26)])])
    return node("panelControls", [rect(None, stretch=True, order=30),
                                  {"type": "UIPanel", "color": [0.03, 0.05, 0.12, 0.9]}], [cardNode], active=False)


def setting_template():
    links = [link("btPrivacy", "PRIVACY", "https://pocketleap.example/privacy", -110),
             link("btMoreGames", "MORE GAMES", "https://pocketleap.example/games", 110)]
    ios = [link("btPrivacy", "PRIVACY", "https://pocketleap.example/privacy", -110),
           link("btMoreGames", "MORE GAMES", "https://pocketleap.example/games-ios", 110)]
    cardNode = node("card", [rect((640, 500)), {"type": "UIImage", "sprite": "ui/panel"}], [
        text("title", "SETTINGS", (600, 70), (0, 190), font=48, color=BROWN),
        toggle("btMuteSound", "SOUND", "offSoundEffect", "menus/sound_on", 115),
        toggle("btMuteMusic", "MUSIC", "offMusic", "menus/music_on", 35),
        toggle("btOffVibrate", "VIBRATION", "offVibrate", "menus/vibrate_on", -45),
        button("btControls", "ui/button", (300, 56), (0, -122), SET, "controlsPage", "openControls",
               children=[text("label", "CONTROLS", (290, 50), font=26)]),
        node("listBtLinkAndroid", [rect((460, 60), (0, -195))], links),
        node("listBtLinkIOS", [rect((460, 60), (0, -195))], ios, active=False)])
    comp = {"type": "setting",
            "btMuteSound": SET + "/card/rowbtMuteSound/btMuteSound",
            "btMuteMusic": SET + "/card/rowbtMuteMusic/btMuteMusic",
            "btOffVibrate": SET + "/card/rowbtOffVibrate/btOffVibrate",
            "listBtLinkAndroid": SET + "/card/listBtLinkAndroid", "listBtLinkIOS": SET + "/card/listBtLinkIOS"}
    controls = {"type": "controlsPage", "panelControls": SET + "/panelControls",
                "textHint": SET + "/panelControls/card/textHintControls"}
    return node(SET, [rect(None, stretch=True, order=20), {"type": "UIPanel", "color": [0.03, 0.05, 0.12, 0.78]}, comp,
                      controls], [cardNode, controls_page()], active=False)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "templates")
    for name, data in (("PanelShop", shop_template()), ("PanelSetting", setting_template())):
        with open(os.path.join(root, name + ".json"), "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
