"""The helpers the project's scripts and tests share, one statement of each:

  pass_fail.py, pass_fail.sh  the PASS/FAIL lines of a check and a stage's closing count
  processes.sh                background processes started, waited for and ended by id
  test_guard.py               a test program's own temporary folder, a per-test time limit
  spoiled_runs.py             the runner of the self-tests on spoiled stand-in programs
  model.py                    the independent model of what elogsim's loggers receive
  generate.py                 seeded elogsim input, and the settings the runs use
  decoder_answers.py          what elogdecode's answers must say of a report
  decoder_schema.py           the schema document's field list, generated from elogdecode --fields

Python programs import them as helpers.NAME with the project's folder on
PYTHONPATH: ctest's Python tests get it from CMakeLists.txt
(ERRORLOG_PYTHON_ENVIRONMENT), and each shell script that runs one exports it
once (scripts/main, firmware/bmc_boot_test.sh, firmware/flash_test.sh,
edk2/test-platform). By hand:

  PYTHONPATH=$PWD python3 tests/differential/run_differential.py --elogsim build/host/tools/elogsim

Shell scripts source the .sh files."""
