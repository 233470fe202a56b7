// The sound table and music against the recording sound back end: counting and
// hibernation, the table's limit, the file lookup, placeholders, the replay gap,
// zero handles, music's argument checks, the reload after re-creation and the
// release at shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "back_end_file.h"
#include "core_harness.h"
#include "resources/sounds.h"

namespace mirvo::test {
namespace {

using Lines = std::vector<std::string>;

// Formats a pointer with %p, the way the expected SoundLoad and SoundUnload lines below write
// sound addresses, so expected call text can be built from record pointers.
std::string address_text(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

// The core with the recording back end as its sound library; the body runs in the
// program's init.
class SoundRun {
public:
    // Builds the recording back end inside the harness folder before the core starts. The
    // reference_counting choice reaches the program record through configure, and the harness is
    // told to load the sound library and to allow real libraries.
    explicit SoundRun(bool reference_counting = true, bool developer_mode = false)
        : sound_("test_sound", harness_.folder / "res/core/snd.so") {
        harness_.boot.sound_library = "snd.dll";
        harness_.boot.developer_mode = developer_mode;
        harness_.host.allow_real_libraries(true);
        // One frame is enough, because every test body runs in the program's init.
        harness_.frames = 1;
        harness_.configure = [reference_counting](ProgramInterface& record) {
            record.reference_counting = reference_counting ? 1 : 0;
        };
    }

    // The body is captured by reference in on_init. That reference stays valid because
    // harness_.run() finishes before run returns, and a nonzero exit code fails the test.
    void run(const std::function<void(MirvoInterface*)>& body) {
        harness_.on_init = [&] {
            body(harness_.mv());
            return true;
        };
        ASSERT_EQ(harness_.run(), 0);
    }

    // The recorded calls whose text starts with one of the prefixes.
    Lines calls(std::initializer_list<const char*> prefixes) {
        Lines chosen;
        // rfind starting at position 0 only matches at the start of the line, so this is a prefix
        // test. The back end's order is kept, and a line matching two prefixes is added twice.
        for (const std::string& line : sound_.calls())
            for (const char* prefix : prefixes)
                if (line.rfind(prefix, 0) == 0) chosen.push_back(line);
        return chosen;
    }
    bool logged(const std::string& text) const { return harness_.logged(text); }
    // A popup shown in developer mode, as its message box.
    bool popped(const std::string& text) const {
        // Only an exact match of the whole message text counts.
        for (const host::ScriptedHost::Box& box : harness_.host.boxes())
            if (box.text == text) return true;
        return false;
    }

    CoreHarness& harness() { return harness_; }
    BackEnd& back_end() { return sound_; }

private:
    // Declared before sound_ so that it is constructed first, since sound_'s initialiser reads
    // harness_.folder.
    CoreHarness harness_;
    BackEnd sound_;
};

// The expected SoundLoad line for a record and the exact file name the back end should be asked
// for.
std::string load_call(const Sound* sound, const std::string& file) {
    return "SoundLoad(" + address_text(sound) + ", " + file + ")";
}

std::string unload_call(const Sound* sound) {
    return "SoundUnload(" + address_text(sound) + ")";
}

TEST(SoundTable, CountsReferencesAndHibernatesAtZero) {
    SoundRun run;
    Sound* first = nullptr;
    Sound* second = nullptr;
    int16_t counts[4] = {};
    uint8_t modes[4] = {};
    std::string kept_name;
    run.run([&](MirvoInterface* mv) {
        first = mv->LoadSound("sfx/click");
        second = mv->LoadSound("sfx/click");
        counts[0] = first->ref_count;
        modes[0] = first->cache_mode;
        mv->ReleaseSound(first);
        counts[1] = first->ref_count;
        modes[1] = first->cache_mode;
        mv->ReleaseSound(first);
        counts[2] = first->ref_count;
        modes[2] = first->cache_mode;
        // Read after the hibernation: a freed record would have a null name, and this is how the
        // tests tell freeing apart from hibernating.
        kept_name = first->name != nullptr ? first->name : "(freed)";
        // Loading the hibernated name finds the same record and loads its file again, taking the
        // count from 0 to 1.
        mv->LoadSound("sfx/click");
        counts[3] = first->ref_count;
        modes[3] = first->cache_mode;
        mv->ReleaseSound(first);
    });
    EXPECT_EQ(first, second);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(counts[3], 1);
    EXPECT_EQ(modes[0], MV_SOUND_LOADED);
    EXPECT_EQ(modes[1], MV_SOUND_LOADED);
    EXPECT_EQ(modes[2], MV_SOUND_UNLOADED);
    EXPECT_EQ(modes[3], MV_SOUND_LOADED);
    EXPECT_EQ(kept_name, "sfx/click") << "a hibernated record keeps its name";
    // With the back end's default answer the .wav file is found first each time, and the final
    // release hibernates the record again.
    EXPECT_EQ(run.calls({"SoundLoad", "SoundUnload"}),
              (Lines{load_call(first, "sfx/click.wav"), unload_call(first),
                     load_call(first, "sfx/click.wav"), unload_call(first)}));
    EXPECT_TRUE(run.logged("Hibernating sound 'sfx/click'.."));
}

TEST(SoundTable, WithoutReferenceCountingAReleaseFreesTheEntry) {
    SoundRun run(false);
    Sound* first = nullptr;
    Sound* again = nullptr;
    bool freed = false;
    int32_t used = 0;
    run.run([&](MirvoInterface* mv) {
        first = mv->LoadSound("a");
        mv->LoadSound("b");
        mv->ReleaseSound(first);
        // Without counting, one release frees the entry at once, which shows as a null name.
        freed = first->name == nullptr;
        mv->ReleaseSound(first);  // twice: the entry is free, nothing happens
        again = mv->LoadSound("c");
        // Only two entries are in use: b, and c in the place a had.
        used = resources::sound_table_used();
    });
    EXPECT_TRUE(freed);
    EXPECT_EQ(again, first) << "the freed entry is used before the table grows";
    EXPECT_EQ(used, 2);
    // The records lie in one array, so first + 1 is b. The exit releases go in table order, c
    // first and then b.
    EXPECT_EQ(run.calls({"SoundLoad", "SoundUnload"}),
              (Lines{load_call(first, "a.wav"), load_call(first + 1, "b.wav"), unload_call(first),
                     load_call(first, "c.wav"),
                     // at exit every record is released
                     unload_call(first), unload_call(first + 1)}));
}

TEST(SoundTable, ReleasingTooOftenIsReportedAndTheCountStaysAtZero) {
    SoundRun run(true, true);
    int16_t count = -1;
    run.run([&](MirvoInterface* mv) {
        Sound* sound = mv->LoadSound("boom");
        mv->ReleaseSound(sound);
        // The second release would take the count to -1. The core reports it with a popup, keeps
        // the count at 0, and makes no second unload.
        mv->ReleaseSound(sound);
        count = sound->ref_count;
    });
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(run.popped("Sound 'boom' reference count less than zero."));
    EXPECT_EQ(run.calls({"SoundUnload"}).size(), 1u) << "unloaded once";
}

TEST(SoundTable, GetSoundCountsOnceAndModeSixteenOnlyLooksUp) {
    SoundRun run;
    Sound* got = nullptr;
    int16_t after_gets = 0, after_load = 0;
    // Starts as a non-null pointer so that a null afterwards can only have been written by the
    // look-up.
    Sound* unknown = reinterpret_cast<Sound*>(1);
    Sound* looked_up = nullptr;
    int32_t used_before = 0, used_after = 0;
    int loads_of_found = -1;
    run.run([&](MirvoInterface* mv) {
        // The three fetches leave the count at 1, and the load raises it to 2. Fetches add a
        // reference once per record, loads add one each time, and the record ends up with
        // MV_SOUND_FETCHED set.
        got = mv->GetSound("music/theme");
        mv->GetSound("music/theme");
        mv->GetSoundEx("music/theme", MV_SOUND_LOADED);
        after_gets = got->ref_count;
        mv->LoadSound("music/theme");
        after_load = got->ref_count;
        used_before = resources::sound_table_used();
        // MV_SOUND_LOOK_UP returns null for an unknown name and does not take an entry.
        unknown = mv->GetSoundEx("never/made", MV_SOUND_LOOK_UP);
        looked_up = mv->GetSoundEx("music/theme", MV_SOUND_LOOK_UP);
        used_after = resources::sound_table_used();
        // A found record is never loaded by GetSoundEx, even a hibernated one.
        mv->ReleaseSound(got);
        // Two releases against the count of 2 bring the record to zero and hibernate it.
        mv->ReleaseSound(got);
        const size_t loads = run.calls({"SoundLoad"}).size();
        mv->GetSound("music/theme");
        loads_of_found = static_cast<int>(run.calls({"SoundLoad"}).size() - loads);
    });
    EXPECT_EQ(after_gets, 1);
    EXPECT_EQ(after_load, 2);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(looked_up, got);
    EXPECT_EQ(used_after, used_before) << "mode 16 creates nothing";
    EXPECT_EQ(loads_of_found, 0);
    EXPECT_EQ(got->flags & MV_SOUND_FETCHED, MV_SOUND_FETCHED);
}

TEST(SoundTable, The257thNameGetsNothingAndAFreedEntryIsReused) {
    SoundRun run(false, true);
    bool all_made = true;
    Sound* over = reinterpret_cast<Sound*>(1);
    Sound* reused = nullptr;
    Sound* freed = nullptr;
    run.run([&](MirvoInterface* mv) {
        // Fills every entry of the table with a different name. With counting off, the release
        // below frees entry 17 outright.
        for (int i = 0; i < resources::kSoundTableSize; ++i) {
            Sound* sound = mv->LoadSound(("s" + std::to_string(i)).c_str());
            all_made = all_made && sound != nullptr;
            if (i == 17) freed = sound;
        }
        // With every entry taken, a new name gets null, and in developer mode a popup as well.
        over = mv->LoadSound("one-too-many");
        mv->ReleaseSound(freed);
        reused = mv->LoadSound("one-too-many");
    });
    EXPECT_TRUE(all_made);
    EXPECT_EQ(over, nullptr);
    EXPECT_TRUE(run.popped(" ! Mirvo out of free sounds."));
    EXPECT_EQ(reused, freed);
}

TEST(SoundTable, FindsTheFileByExtensionInOrder) {
    struct Case {
        const char* name;
        int64_t load_answer;
        Lines files;             // the files the back end is asked to load
        const char* source_path; // null: none recorded
        const char* popup;       // in developer mode, or null
    };
    // The back end answers every SoundLoad of a run with load_answer, so 0 fails each try and wav,
    // ogg and mp3 are asked for in that order. A name that already has an extension is loaded as
    // given, but no source path is recorded. In v1.2/beep the only dot is in the folder name, so
    // .wav is still added.
    const Case cases[] = {
        {"sfx/hit", 1, {"sfx/hit.wav"}, "sfx/hit.wav", nullptr},
        {"sfx/hit", 0, {"sfx/hit.wav", "sfx/hit.ogg", "sfx/hit.mp3"}, nullptr,
         "Sound resource 'sfx/hit' not found."},
        {"music/theme.ogg", 1, {"music/theme.ogg"}, nullptr,
         "Sound name 'music/theme.ogg' has file extension. Remove it from the file name."},
        {"v1.2/beep", 1, {"v1.2/beep.wav"}, "v1.2/beep.wav", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " answered " + std::to_string(c.load_answer));
        SoundRun run(true, true);
        run.back_end().answer("SoundLoad", c.load_answer);
        Sound* sound = nullptr;
        std::string source;
        uint8_t mode = 0;
        run.run([&](MirvoInterface* mv) {
            sound = mv->LoadSound(c.name);
            // A null source_path means no file was recorded, whether the search failed or the name
            // carried its own extension.
            source = sound->source_path != nullptr ? sound->source_path : "(none)";
            mode = sound->cache_mode;
        });
        Lines expected;
        for (const std::string& file : c.files) expected.push_back(load_call(sound, file));
        EXPECT_EQ(run.calls({"SoundLoad"}), expected);
        EXPECT_EQ(source, c.source_path != nullptr ? c.source_path : "(none)");
        EXPECT_EQ(mode, MV_SOUND_LOADED) << "the mode is set whether a file was found or not";
        if (c.popup != nullptr) {
            EXPECT_TRUE(run.popped(c.popup));
        }
    }
}

TEST(SoundTable, PlaceholdersAreNeitherLoadedNorPlayedNorReleased) {
    SoundRun run;
    Sound* none = nullptr;
    int32_t played = -1;
    int16_t count = 0;
    uint8_t mode = 0;
    run.run([&](MirvoInterface* mv) {
        none = mv->LoadSound(MV_SOUND_NONE_NAME);
        mv->LoadSound(MV_SOUND_NONE_NAME);
        mv->ReleaseSound(none);
        // Playing the placeholder returns 0 without a SoundPlay reaching the back end, and the
        // release above caused no unload.
        played = mv->PlaySound(none, 0, 0, 0);
        count = none->ref_count;
        mode = none->cache_mode;
    });
    EXPECT_EQ(played, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(mode, MV_SOUND_LOADED);
    EXPECT_TRUE(run.calls({"SoundLoad", "SoundUnload", "SoundPlay"}).empty());
}

TEST(PlaySound, TheSameSoundDoesNotStartTwiceWithin50Ms) {
    struct Case {
        uint32_t gap_ms;
        int32_t second;
    };
    // Each case holds the gap between two plays and the expected result of the second play. 49 ms
    // is still refused and 50 ms plays, so a replay needs a gap of at least 50 ms.
    for (const Case c : {Case{30, 0}, Case{49, 0}, Case{50, 5}, Case{60, 5}}) {
        SCOPED_TRACE(c.gap_ms);
        SoundRun run;
        run.back_end().answer("SoundPlay", 5);
        int32_t first = 0, second = -1, last_play = 0;
        run.run([&](MirvoInterface* mv) {
            Sound* sound = mv->LoadSound("click");
            const uint32_t start = mv->GetTime();
            // The clock moves 1000 ms before the first play, well past any earlier play time the
            // record could hold. The check below shows last_play_ms takes the time of the play.
            run.harness().host.set_time_ms(run.harness().host.now_ms() + 1000);
            first = mv->PlaySound(sound, 1, 2, 3);
            last_play = sound->last_play_ms;
            EXPECT_EQ(static_cast<uint32_t>(last_play), start + 1000);
            run.harness().host.set_time_ms(run.harness().host.now_ms() + c.gap_ms);
            second = mv->PlaySound(sound, 1, 2, 3);
        });
        EXPECT_EQ(first, 5);
        EXPECT_EQ(second, c.second);
    }
}

TEST(SoundSlots, ZeroHandlesAreNotForwarded) {
    SoundRun run;
    run.back_end().answer("Op15", 1);
    run.back_end().answer("Op16", 42);
    run.back_end().answer("Op7", 80);
    bool8 playing_zero = 1, playing = 0;
    int32_t position_zero = -1, position = 0, volume = 0;
    run.run([&](MirvoInterface* mv) {
        // Each of these calls drops handle 0, so only the pass with handle 7 appears in the
        // recording.
        for (int32_t handle : {0, 7}) {
            mv->SoundImpOp9(handle);
            mv->SoundImpOp10(handle, 10);
            mv->SoundImpOp11(handle, 11);
            mv->SoundImpOp12(handle, 12);
            mv->SoundImpOp13(handle, 13);
            mv->SoundImpOp14(handle, 14);
            mv->SoundImpOp17(handle, 0.5f, 17);
        }
        // For handle 0 the core answers by itself with false and 0, not with the back end's set
        // answers of 1 and 42.
        playing_zero = mv->SoundImpOp15(0);
        playing = mv->SoundImpOp15(7);
        position_zero = mv->SoundImpOp16(0);
        position = mv->SoundImpOp16(7);
        // Unlike the calls above, this one reaches the back end with handle 0, recorded as Op17
        // with -0.1 as its middle argument.
        mv->SoundImpOp17Fixed(0, 250);
        // -1 and 1 are forwarded unchanged, and the back end's 80 comes back as the answer.
        volume = mv->SoundImpOp7(-1);
        mv->SoundImpOp20(1);
    });
    EXPECT_EQ(run.calls({"Op"}),
              (Lines{"Op9(7)", "Op10(7, 10)", "Op11(7, 11)", "Op12(7, 12)", "Op13(7, 13)",
                     "Op14(7, 14)", "Op17(7, 0.5, 17)", "Op15(7)", "Op16(7)", "Op17(0, -0.1, 250)",
                     "Op7(-1)", "Op20(1)"}));
    EXPECT_FALSE(playing_zero);
    EXPECT_TRUE(playing);
    EXPECT_EQ(position_zero, 0);
    EXPECT_EQ(position, 42);
    EXPECT_EQ(volume, 80);
}

TEST(Music, ChecksItsArgumentsInDeveloperModeAndForwardsClampedValues) {
    const std::vector<std::string> popups = {
        "MV_PlayMusic: Fade in time is suspiciously high (12)",
        "MV_PlayMusic: Volume parameter out of range 0..1 (1.5)",
        "MV_SlideMusicVolume: slide_time is suspiciously high (11)",
        "MV_SlideMusicVolume: target_volume parameter out of range 0..1 (-0.5)",
        "Fade out time in MV_StopMusic suspiciously high (8)",
        "SetMusicLooping is deprecated: music is always looping.",
    };
    // The same calls run in both modes. The forwarded values must be identical, and only the
    // popups depend on developer mode.
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer mode" : "player mode");
        SoundRun run(true, developer);
        Sound* theme = nullptr;
        run.run([&](MirvoInterface* mv) {
            theme = mv->LoadSound("theme");
            // Volume 1.5 is sent as 1 and target -0.5 as 0, while the suspicious times 12, 11 and
            // 8 pass through unchanged. SetMusicLooping produces no Music call at all.
            mv->PlayMusic(theme, 1.5f, 12.0f);
            mv->SlideMusicVolume(-0.5f, 11.0f);
            mv->StopMusic(8.0f);
            mv->SetMusicLooping(1);
        });
        EXPECT_EQ(run.calls({"Music"}),
                  (Lines{"MusicCurrent()", "MusicPlay(" + address_text(theme) + ", 1, 12)",
                         "MusicSlide(0, 11)", "MusicStop(8)"}));
        for (const std::string& text : popups) EXPECT_EQ(run.popped(text), developer) << text;
    }
}

TEST(Music, SwitchesSlidesAndStopsAsTheProgramAsks) {
    SoundRun run;
    Sound *theme = nullptr, *battle = nullptr;
    Sound* playing_at_end = reinterpret_cast<Sound*>(1);
    run.run([&](MirvoInterface* mv) {
        theme = mv->LoadSound("theme");
        battle = mv->LoadSound("battle");
        // This stop leaves nothing in the recording, not even a MusicCurrent query.
        mv->StopMusic(1.0f);              // nothing plays: nothing happens
        mv->PlayMusic(theme, 0.0f, 3.0f); // silent start: no fade
        mv->PlayMusic(theme, 0.5f, 3.0f); // the same music: a one-second slide
        // Switching to other music first stops the current one over one second, then plays the new
        // one with its own volume and fade.
        mv->PlayMusic(battle, 0.8f, 2.0f);
        // Playing the placeholder only stops the current music, again over one second, and leaves
        // nothing playing.
        mv->PlayMusic(mv->LoadSound(MV_SOUND_NONE_NAME), 1.0f, 0.0f);
        playing_at_end = mv->GetPlayingMusic();
    });
    const std::string t = address_text(theme), b = address_text(battle);
    // Each PlayMusic begins with a MusicCurrent query. The fifth query follows the last stop and
    // comes from GetPlayingMusic.
    EXPECT_EQ(run.calls({"Music"}),
              (Lines{"MusicCurrent()", "MusicPlay(" + t + ", 0, 0)", "MusicCurrent()",
                     "MusicSlide(0.5, 1)", "MusicCurrent()", "MusicStop(1)",
                     "MusicPlay(" + b + ", 0.8, 2)", "MusicCurrent()", "MusicStop(1)",
                     "MusicCurrent()"}));
    EXPECT_EQ(playing_at_end, nullptr);
}

TEST(SoundBackEnd, ReCreationReloadsEverySoundHibernatedOnesToo) {
    for (int64_t load_answer : {1, 0}) {
        SCOPED_TRACE(load_answer);
        SoundRun run;
        // The program starts with no_sound set, so the loads in frame 0 go to the null
        // implementation and never appear in the recording.
        run.harness().configure = [](ProgramInterface& record) {
            record.reference_counting = 1;
            record.no_sound = 1;
        };
        // The run ends through the Quit call made from frame 2 onward, not through a frame count.
        run.harness().frames = -1;
        Sound *kept = nullptr, *sleeping = nullptr, *marked = nullptr;
        run.harness().on_render = [&](float) {
            MirvoInterface* mv = run.harness().mv();
            const int frame = run.harness().frames_rendered;
            if (frame == 0) {
                kept = mv->LoadSound("kept");
                sleeping = mv->LoadSound("sleeping");
                mv->ReleaseSound(sleeping);
                mv->LoadSound(MV_SOUND_NONE_NAME);
                marked = mv->LoadSound("!click");  // a placeholder other than "!NONE" loads
                // The answer is set only now, so it applies just to the reloads triggered by the
                // mode switch.
                run.back_end().answer("SoundLoad", load_answer);
                ParameterBlock block = run.harness().program()->parameters;
                block.no_sound = 0;
                // Clearing no_sound brings up the real back end. That reloads kept, the hibernated
                // sleeping and !click, but not the NONE placeholder.
                mv->SetVideoMode(block);
            }
            if (frame >= 2) mv->Quit();
        };
        // The init body is empty, because all the work happens in on_render.
        run.run([](MirvoInterface*) {});
        EXPECT_TRUE(run.logged("Sounds disabled. Null Sound Implementation in use."));
        EXPECT_TRUE(run.logged("SoundImp initialized."));
        Lines expected = {load_call(kept, "kept.wav"), load_call(sleeping, "sleeping.wav"),
                          load_call(marked, "!click.wav")};
        if (load_answer == 0) {
            expected = {load_call(kept, "kept.wav"),     load_call(kept, "kept.ogg"),
                        load_call(kept, "kept.mp3"),     load_call(sleeping, "sleeping.wav"),
                        load_call(sleeping, "sleeping.ogg"), load_call(sleeping, "sleeping.mp3"),
                        load_call(marked, "!click.wav"), load_call(marked, "!click.ogg"),
                        load_call(marked, "!click.mp3")};
        }
        EXPECT_EQ(run.calls({"SoundLoad"}), expected);
        EXPECT_EQ(run.logged("Unable to reload sound 'kept'"), load_answer == 0);
        EXPECT_EQ(run.logged("Unable to reload sound 'sleeping'"), load_answer == 0);
    }
}

TEST(SoundThreads, TwoThreadsLoadingOneSoundLeaveItLoadedAndReleasesRaceLoads) {
    // Counting: the name is found again each round (0 -> 1 -> 2). Not counting: each
    // round's release frees the entry, so the name is new every round.
    for (bool counting : {true, false}) {
        SCOPED_TRACE(counting);
        SoundRun run(counting);
        constexpr int kRounds = 1000;
        int unloaded = 0, miscounted = 0;
        run.run([&](MirvoInterface* mv) {
            std::atomic<int> started{0}, loaded{0}, checked{0};
            Sound* theirs = nullptr;
            std::thread worker([&] {
                for (int round = 1; round <= kRounds; ++round) {
                    while (started.load() < round) std::this_thread::yield();
                    theirs = mv->LoadSound("race");
                    // The round is published only after this load, so the main thread compares
                    // pointers only once both loads of the round are done.
                    loaded = round;
                    while (checked.load() < round) std::this_thread::yield();
                    // Without counting, the worker leaves releasing to the main thread, whose
                    // single release frees the entry.
                    if (counting) mv->ReleaseSound(theirs);
                }
            });
            for (int round = 1; round <= kRounds; ++round) {
                started = round;
                Sound* mine = mv->LoadSound("race");
                while (loaded.load() < round) std::this_thread::yield();
                // Both loads of this round have finished here. The record must be loaded, shared
                // by both threads, and when counting it must hold exactly two references.
                unloaded += mine->cache_mode != MV_SOUND_LOADED;
                miscounted += mine != theirs || (counting && mine->ref_count != 2);
                checked = round;
                // When counting, this release can run at the same time as the worker's release of
                // the same record.
                mv->ReleaseSound(mine);
            }
            worker.join();
            if (!counting) return;
            // Releases racing loads: both threads take and drop one sound at once.
            std::thread racer([&] {
                for (int round = 0; round < kRounds; ++round) mv->ReleaseSound(mv->LoadSound("other"));
            });
            // Both threads load and release other a thousand times at once. One more load
            // afterwards must find it loaded with a count of exactly 1.
            for (int round = 0; round < kRounds; ++round) mv->ReleaseSound(mv->LoadSound("other"));
            racer.join();
            Sound* other = mv->LoadSound("other");
            unloaded += other->cache_mode != MV_SOUND_LOADED || other->ref_count != 1;
        });
        EXPECT_EQ(unloaded, 0);
        EXPECT_EQ(miscounted, 0);
    }
}

TEST(SoundTable, SoundsStillHeldAtExitAreReleasedWithAWarning) {
    SoundRun run;
    Sound *held = nullptr, *sleeping = nullptr;
    run.run([&](MirvoInterface* mv) {
        held = mv->LoadSound("held");
        mv->LoadSound("held");
        sleeping = mv->LoadSound("sleeping");
        mv->ReleaseSound(sleeping);
    });
    // A hibernated record is already unloaded, so only held gets the exit warning.
    EXPECT_TRUE(run.logged("Sound 'held' Reference count 2 at exit, releasing..."));
    EXPECT_FALSE(run.logged("Sound 'sleeping' Reference count 0 at exit, releasing..."));
    // sleeping is unloaded by its release inside the body, and held by the release at exit.
    EXPECT_EQ(run.calls({"SoundUnload"}), (Lines{unload_call(sleeping), unload_call(held)}));
}

}  // namespace
}  // namespace mirvo::test
