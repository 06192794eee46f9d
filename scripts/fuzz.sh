#!/usr/bin/env bash
# Builds one fuzz target with clang and libFuzzer (address and undefined-behaviour sanitizers)
# and fuzzes it for the given number of seconds, starting from its seeds and the inputs kept
# under tests/fuzz/regressions/<target>/. A crash or failed property leaves the input in the
# target's work folder; keep it under regressions/<target>/ together with its fix.
# Usage: scripts/fuzz.sh TARGET SECONDS [extra libFuzzer options...]
#        scripts/fuzz.sh all        (builds every target, fuzzes none)
#   TARGET: xml_document, xml_file, k5_parser, kernel_link, vx_buffer, model_records,
#           camera_records,
#           settings_files, texts, view_messages, file_server_requests, lap_view, onboard_can,
#           data_manager, comm_clients, sql_dictionary, data_manager_module,
#           simulator_scenario, decoder_manager_requests, appliance_events, rule_table_file,
#           result_manager_messages, points_scheme, merge_definition, lap_record,
#           record_lists, older_forms, practice_cache, race_case, passing_file,
#           run_data_import, j6_data_manager, view_requests, console_profile, console_png,
#           console_image, championship_document, console_placements, console_command_line,
#           host_list, replay_expect, feed_messages, scoreboard_feed_messages,
#           decoder_connection, decoder_settings, new_round, message_log_import,
#           championship_upload_answer, online_answer, record_edit, points_assignment,
#           championship_page_link, test_transponder, html_row_changes,
#           monitor_windows, track_layout, photo_export_name, archive_listing, legacy_backup,
#           run_dialog_texts, track_records_file, timeline_texts, correction_texts,
#           translation_files, warning_level_texts, passing_changes, data_feed_view,
#           data_feed_build, data_feed_records, vandrel_stream, vandrel_feed, vandrel_frame,
#           sorvane_line, competitor_filter, version_answer, diagnostics_event, app_feed_module,
#           competitor_file, import_template, print_screen, print_table, print_template,
#           passing_import, federation_file, theme_file,
#           upload_package
# The compiler is the system's clang (Debian 12: clang 14, with libclang-rt-14-dev), which
# scripts/install-deps.sh installs.
set -euo pipefail
if [ $# -lt 2 ] && [ "${1:-}" != all ]; then
    # The comment block at the top, whatever its length.
    awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"
    exit 2
fi
target=$1
seconds=${2:-0}
shift $(($# < 2 ? $# : 2))
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRAMOX_FUZZ_BUILD_DIR:-"$root/build-fuzz"}
work="$build/work/$target"
jobs=${TRAMOX_FUZZ_BUILD_JOBS:-3}

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTRAMOX_BUILD_FUZZ=ON -DTRAMOX_SANITIZE=address -DTRAMOX_BUILD_BENCH=OFF
fi
if [ "$target" = all ]; then
    exec cmake --build "$build" -j "$jobs" --target fuzz_targets
fi
cmake --build "$build" -j "$jobs" --target "${target}_fuzz"

mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
regressions="$root/tests/fuzz/regressions/$target"
corpora=("$work/corpus" "$work/seeds")
[ -d "$regressions" ] && corpora+=("$regressions")
export TRAMOX_FUZZ_SEED_DIR="$work/seeds"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$@" "${corpora[@]}"
