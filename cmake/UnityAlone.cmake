# Sources that a batched build compiles on their own: each defines a name at
# file scope (in an anonymous namespace, or static) that another source of
# its target defines too, or includes a system header that clashes with
# another source's. Paths are from the top of the checkout.
function(vardex_unity_alone target)
  # The release build has no test programs.
  if(NOT TARGET ${target})
    return()
  endif()
  foreach(file ${ARGN})
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
vardex_unity_alone(app_tests
  tests/app/LinkCommandsTest.cpp
  tests/app/MainFrameTest.cpp
  tests/app/TextPaneTest.cpp
  tests/app/ConnectionCommandTest.cpp
)
vardex_unity_alone(online_tests
  tests/online/VornMLinkTest.cpp
)
vardex_unity_alone(survey_tests
  tests/survey/MultishotGoldenTest.cpp
  tests/survey/MultishotSurveyTest.cpp
)
vardex_unity_alone(toolsim
  tests/sim/DalkHeadTool.cpp
  tests/sim/DalkRecording.cpp
  tests/sim/LineSpeed.cpp
  tests/sim/VornMTool.cpp
)
vardex_unity_alone(vardex_app
  app/ParameterEditor.cpp
)
vardex_unity_alone(vardex_link
  link/LowLevelCommand.cpp
  link/ScriptRunner.cpp
  link/TestCommands.cpp
  link/ConnectionExchanges.cpp
  link/VornMInfoRead.cpp
  link/XbeeRadio.cpp
)
vardex_unity_alone(vardex_survey
  survey/VornSurveyCommands.cpp
  survey/VornSurveyMultishot.cpp
  survey/VornSurveyRollTest.cpp
  survey/VornSurveySearch.cpp
)
vardex_unity_alone(vardex_toolmodel
  toolmodel/ProgramDlg.cpp
  toolmodel/ProgramSettings.cpp
  toolmodel/TOOLS.cpp
  toolmodel/TSViewer.cpp
  toolmodel/ToolCatalogue.cpp
)
vardex_unity_alone(vardex_datafiles
  datafiles/DepthFileReader.cpp
)
vardex_unity_alone(vardex_transfer
  transfer/DalkDownload.cpp
  transfer/StationFiles.cpp
)
vardex_unity_alone(vardex_views
  views/TimeAxisProp.cpp
)
vardex_unity_alone(views_tests
  tests/views/DepthViewTest.cpp
  tests/views/TextRowsTest.cpp
  tests/views/VardexViewTest.cpp
)
