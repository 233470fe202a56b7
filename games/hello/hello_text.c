/* hello's text, all through DrawText: the title in a bold font, a paragraph wrapped to
   a panel with colour markup, an inline picture and an escaped bar, a turned and
   scaled caption, and a line of Finnish and Greek from a UTF-8 font that holds just
   the characters of hello's texts (data/fonts/world_strings.xml). */
#include <math.h>

#include "hello_text.h"

static MirvoInterface* mv;
static Font* title;
static Font* body;
static Font* world;

void hello_text_init(MirvoInterface* core) {
    mv = core;
    title = mv->GetFont("data/fonts/title.mft");
    body = mv->GetFont("data/fonts/body.mft");
    world = mv->GetFont("data/fonts/world.mft");
}

/* A dark see-through strip that keeps text readable over the scene. */
static void backing(float x, float y, float w, float h) {
    mv->SetColor(0.02f, 0.03f, 0.07f);
    mv->SetAlpha(0.72f);
    mv->FillRect(x, y, w, h);
    mv->SetAlpha(1.0f);
    mv->SetColor(1.0f, 1.0f, 1.0f);
}

void hello_text_draw(float seconds) {
    mv->SetColor(1.0f, 1.0f, 1.0f);
    mv->SetAlpha(1.0f);
    mv->SetTextWrapWidth(0.0f); /* no limit */

    /* The title, its right edge on the header's right end. */
    mv->SetTextAlignment(1);
    mv->DrawText(title, 628.0f, 9.0f, "|ffe070|Mirvo |ffffff|Hello");
    mv->SetTextAlignment(0);

    /* A paragraph across the top of the right panel, wrapped to it. */
    backing(342.0f, 62.0f, 276.0f, 62.0f);
    mv->SetTextWrapWidth(264.0f);
    mv->DrawText(body, 348.0f, 65.0f,
                 "Text by the engine: |ffd040|colour markup|ffffff|, an inline "
                 "|i 'data/gem' scale=0.2| gem, escaped || bars and |80d0ff|lines "
                 "wrapped|ffffff| to this panel's width.");
    mv->SetTextWrapWidth(0.0f);

    /* A caption turned and scaled as a block, swaying a little. */
    mv->SetTextTransform(1.6f, 1.6f, -0.32f + 0.04f * sinf(seconds * 2.0f));
    mv->DrawText(body, 352.0f, 446.0f, "|80e0ff|Turn |ffffff|& |ff9080|scale");
    mv->SetTextTransform(1.0f, 1.0f, 0.0f);

    /* Finnish and Greek from the UTF-8 font, centred under the lower panel. */
    mv->SetColor(1.0f, 1.0f, 1.0f); /* the caption's last colour tag is still in force */
    mv->SetTextAlignment(8);
    mv->DrawText(world, 320.0f, 461.0f,
                 "Suomeksi: Hyvää päivää, tervetuloa!   |ffd040|Ελληνικά: Καλημέρα κόσμε!");
    mv->SetTextAlignment(0);
    mv->SetColor(1.0f, 1.0f, 1.0f);
}
