# Renders the committed diagrams into the pictures and truth files the accuracy tests read:
# cmake -DRENDER=<render_diagram> -DSOURCE=<folder of diagrams> -DOUT=<folder> -P renderfixtures.cmake
file(MAKE_DIRECTORY ${OUT})

function(render document picture)
    execute_process(COMMAND ${RENDER} ${ARGN} --truth ${picture}.truth.json ${document} ${picture}
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "render_diagram failed for ${picture}: ${errors}")
    endif()
endfunction()

foreach(name shop medium long-names)
    set(document ${SOURCE}/${name}.json)
    set(base ${OUT}/${name})
    render(${document} ${base}-light.png --theme light)
    render(${document} ${base}-dark.png --theme dark)
    render(${document} ${base}-light.jpg --theme light --no-grid)
    render(${document} ${base}-light.bmp --theme light --no-grid)
    render(${document} ${base}.svg)
endforeach()

# A drawing wider than the working image, whose long lines cross and run along box tops.
render(${SOURCE}/wide.json ${OUT}/wide-light.png --theme light)
foreach(scale 0.75 0.9 1.05 1.1 1.25 1.5)
    render(${SOURCE}/wide.json ${OUT}/wide-${scale}-light.png --theme light --scale ${scale})
endforeach()

# Two lines sharing a trunk, one of them passing close to a third box.
render(${SOURCE}/passing.json ${OUT}/passing-light.png --theme light)

# Every cardinality, and a box's relationship with itself.
render(${SOURCE}/shop8.json ${OUT}/shop8-light.png --theme light)

# A schema whose tables key on two rows, or on a row that is no id: their names underlined.
render(${SOURCE}/staff.json ${OUT}/staff-light.png --theme light)
render(${SOURCE}/staff.json ${OUT}/staff-0.75-dark.png --theme dark --scale 0.75)
render(${SOURCE}/staff.json ${OUT}/staff-1.5-light.jpg --theme light --no-grid --scale 1.5)
render(${SOURCE}/staff.json ${OUT}/staff-0.9-light.png --theme light --scale 0.9)
render(${SOURCE}/staff.json ${OUT}/staff-3-light.png --theme light --scale 3)
# Its boxes stacked one over another, short lines between them.
render(${SOURCE}/stacked.json ${OUT}/stacked-2-light.png --theme light --scale 2)

# A neighbourhood of a dense drawing: lines ending side by side in crow's feet, along one track.
render(${SOURCE}/shared-ends.json ${OUT}/shared-ends-light.png --theme light)

# Another: two lines along one stretch between facing boxes, turning off it opposite ways.
render(${SOURCE}/shared-stretch.json ${OUT}/shared-stretch-light.png --theme light)

# A neighbourhood of the wide drawing: six double bars stacked on one border, a line close by.
render(${SOURCE}/stacked-bars.json ${OUT}/stacked-bars-0.75-light.png --theme light --scale 0.75)
render(${SOURCE}/stacked-bars.json ${OUT}/stacked-bars-0.9-dark.png --theme dark --scale 0.9)

# The medium diagram smaller than its own size, and drawn in other faces.
foreach(scale 0.9 0.8 0.75 0.6 0.5)
    render(${SOURCE}/medium.json ${OUT}/medium-${scale}-light.png --theme light --scale ${scale})
endforeach()
render(${SOURCE}/medium.json ${OUT}/medium-0.75-dark.png --theme dark --scale 0.75)
render(${SOURCE}/medium.json ${OUT}/medium-0.8-light.jpg --theme light --no-grid --scale 0.8)
render(${SOURCE}/passing.json ${OUT}/passing-0.9-dark.png --theme dark --scale 0.9)
render(${SOURCE}/passing.json ${OUT}/passing-0.9-light.jpg --theme light --no-grid --scale 0.9)
render(${SOURCE}/medium.json ${OUT}/medium-0.5-dark.png --theme dark --scale 0.5)
render(${SOURCE}/medium.json ${OUT}/medium-0.6-dark.png --theme dark --scale 0.6)
render(${SOURCE}/shop.json ${OUT}/shop-0.6-dark.png --theme dark --scale 0.6)
render(${SOURCE}/shop.json ${OUT}/shop-0.5-light.jpg --theme light --no-grid --scale 0.5)
render(${SOURCE}/shop.json ${OUT}/shop-1.5-light.jpg --theme light --no-grid --scale 1.5)
render(${SOURCE}/shop.json ${OUT}/shop-3-light.png --theme light --scale 3)
render(${SOURCE}/medium.json ${OUT}/medium-3-light.png --theme light --scale 3)
render(${SOURCE}/medium.json ${OUT}/medium-2.5-light.png --theme light --scale 2.5)
render(${SOURCE}/passing.json ${OUT}/passing-2.5-light.png --theme light --scale 2.5)
render(${SOURCE}/long-names.json ${OUT}/long-names-2-light.png --theme light --scale 2)
render(${SOURCE}/long-names.json ${OUT}/long-names-3-light.png --theme light --scale 3)
render(${SOURCE}/shop.json ${OUT}/shop-0.75-light.png --theme light --scale 0.75)
render(${SOURCE}/shop.json ${OUT}/shop-0.75-dark.png --theme dark --scale 0.75)
render(${SOURCE}/shop.json ${OUT}/shop-0.8-light.png --theme light --scale 0.8)
render(${SOURCE}/passing.json ${OUT}/passing-1.25-light.png --theme light --scale 1.25)
render(${SOURCE}/passing.json ${OUT}/passing-1.1-light.png --theme light --scale 1.1)
render(${SOURCE}/passing.json ${OUT}/passing-0.8-light.png --theme light --scale 0.8)
render(${SOURCE}/passing.json ${OUT}/passing-0.75-light.png --theme light --scale 0.75)
render(${SOURCE}/passing.json ${OUT}/passing-2-light.png --theme light --scale 2)
render(${SOURCE}/passing.json ${OUT}/passing-2-dark.png --theme dark --scale 2)
render(${SOURCE}/passing.json ${OUT}/passing-3-light.png --theme light --scale 3)
render(${SOURCE}/passing.json ${OUT}/passing-0.75-light.jpg --theme light --scale 0.75)
render(${SOURCE}/passing.json ${OUT}/passing-0.75-plain.jpg --theme light --no-grid --scale 0.75)
render(${SOURCE}/passing.json ${OUT}/passing-0.85-plain.jpg --theme light --no-grid --scale 0.85)
render(${SOURCE}/long-names.json ${OUT}/long-names-0.85-plain.jpg --theme light --no-grid --scale 0.85)
render(${SOURCE}/shop8.json ${OUT}/shop8-0.8-light.png --theme light --scale 0.8)
render(${SOURCE}/shop8.json ${OUT}/shop8-0.75-dark.png --theme dark --scale 0.75)
# Light on dark saved as a JPEG, as a screenshot shared from a chat often is.
render(${SOURCE}/passing.json ${OUT}/passing-dark.jpg --theme dark)
render(${SOURCE}/shop8.json ${OUT}/shop8-0.75-dark.jpg --theme dark --scale 0.75)
# Everything selected, as a screenshot of the window may show it: handles over the borders.
render(${SOURCE}/passing.json ${OUT}/passing-selected-light.png --theme light --select-all)
render(${SOURCE}/shop8.json ${OUT}/shop8-1.25-selected-dark.png --theme dark --scale 1.25 --select-all)
render(${SOURCE}/passing.json ${OUT}/passing-0.75-selected-light.png --theme light --scale 0.75 --select-all)
render(${SOURCE}/medium.json ${OUT}/medium-selected-light.png --theme light --select-all)
render(${SOURCE}/staff.json ${OUT}/staff-selected-light.png --theme light --select-all)
render(${SOURCE}/staff.json ${OUT}/staff-0.75-selected-light.png --theme light --scale 0.75 --select-all)
render(${SOURCE}/staff.json ${OUT}/staff-0.9-selected-light.png --theme light --scale 0.9 --select-all)
render(${SOURCE}/staff.json ${OUT}/staff-2-selected-light.png --theme light --scale 2 --select-all)
render(${SOURCE}/staff.json ${OUT}/staff-0.75-selected-dark.png --theme dark --scale 0.75 --select-all)
render(${SOURCE}/staff.json ${OUT}/staff-1.25-selected-dark.png --theme dark --scale 1.25 --select-all)
render(${SOURCE}/staff.json ${OUT}/staff-2-selected-dark.png --theme dark --scale 2 --select-all)
render(${SOURCE}/medium.json ${OUT}/medium-selected-dark.png --theme dark --select-all)
render(${SOURCE}/medium.json ${OUT}/medium-1.25-selected-dark.png --theme dark --scale 1.25 --select-all)
render(${SOURCE}/shop.json ${OUT}/shop-selected-light.png --theme light --select-all)
render(${SOURCE}/passing.json ${OUT}/passing-0.75-selected-dark.png --theme dark --scale 0.75 --select-all)
render(${SOURCE}/passing.json ${OUT}/passing-1.25-selected-light.png --theme light --scale 1.25 --select-all)
render(${SOURCE}/medium.json ${OUT}/medium-0.75-selected-light.png --theme light --scale 0.75 --select-all)
render(${SOURCE}/shop8.json ${OUT}/shop8-0.75-selected-light.png --theme light --scale 0.75 --select-all)
# The application's drawing at its size, then resized as an image viewer does.
render(${SOURCE}/medium.json ${OUT}/medium-r0.75-light.png --theme light --resample 0.75)
render(${SOURCE}/shop8.json ${OUT}/shop8-r0.9-light.png --theme light --resample 0.9)
render(${SOURCE}/shop8.json ${OUT}/shop8-r1.25-light.png --theme light --resample 1.25)
render(${SOURCE}/shop8.json ${OUT}/shop8-r1.25-dark.png --theme dark --resample 1.25)
render(${SOURCE}/shop.json ${OUT}/shop-r1.25-light.png --theme light --resample 1.25)
foreach(face "DejaVu Sans" "Liberation Sans" "Inter")
    string(REPLACE " " "" tag "${face}")
    string(TOLOWER "${tag}" tag)
    render(${SOURCE}/medium.json ${OUT}/medium-${tag}-light.png --theme light --entity-font "${face}")
endforeach()
foreach(theme light dark)
    render(${SOURCE}/shop.json ${OUT}/shop-inter-${theme}.png --theme ${theme} --entity-font Inter)
    render(${SOURCE}/long-names.json ${OUT}/long-names-inter-${theme}.png --theme ${theme} --entity-font Inter)
endforeach()
render(${SOURCE}/medium.json ${OUT}/medium-inter-dark.png --theme dark --entity-font Inter)
render(${SOURCE}/medium.json ${OUT}/medium-liberationsans-dark.png --theme dark --entity-font "Liberation Sans")
render(${SOURCE}/passing.json ${OUT}/passing-liberationsans-light.png --theme light --entity-font "Liberation Sans")
render(${SOURCE}/passing.json ${OUT}/passing-liberationsans-0.8-light.png --theme light --scale 0.8
       --entity-font "Liberation Sans")
render(${SOURCE}/shop8.json ${OUT}/shop8-liberationsans-0.8-light.png --theme light --scale 0.8
       --entity-font "Liberation Sans")
foreach(scale 0.9 0.8 0.75)
    render(${SOURCE}/medium.json ${OUT}/medium-liberationsans-${scale}-light.png --theme light --scale ${scale}
           --entity-font "Liberation Sans")
endforeach()
foreach(scale 0.8 0.75)
    render(${SOURCE}/medium.json ${OUT}/medium-inter-${scale}-light.png --theme light --scale ${scale} --entity-font Inter)
endforeach()
render(${SOURCE}/long-names.json ${OUT}/long-names-inter-0.75-light.png --theme light --scale 0.75 --entity-font Inter)
render(${SOURCE}/medium.json ${OUT}/medium-dejavusans-0.75-light.png --theme light --scale 0.75
       --entity-font "DejaVu Sans")
