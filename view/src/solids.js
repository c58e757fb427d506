// The solids: every occurrence drawn but the sub-assemblies whose contents are drawn, in
// batches of one geometry each (a model's shape, or the unit box), each occurrence an instance
// of its batch's mesh; the suppressed apart (grey, translucent). Also what lies under a ray and
// what is drawn of each model.
import * as THREE from 'three';
import { shaded } from './shapes.js';

export const SUPPRESSED = 0xb7bec7;

const solidMaterial = () => new THREE.MeshBasicMaterial({ vertexColors: true });
const fadedMaterial = () => new THREE.MeshBasicMaterial({ vertexColors: true, transparent: true, opacity: 0.35, depthWrite: false });

export function instanced(geometry, count, material = solidMaterial()) {
    const mesh = new THREE.InstancedMesh(geometry, material, Math.max(count, 1));
    mesh.count = count;
    mesh.setColorAt(0, new THREE.Color(SUPPRESSED));
    return mesh;
}

// outlined(i): whether occurrence i is drawn as an outline instead.
export function solids(scene, occ, frames, outlined, state) {
    const { modelOf } = frames;
    const boxGeometry = shaded(new THREE.BoxGeometry(1, 1, 1));
    const materials = { solid: solidMaterial(), faded: fadedMaterial() };
    const batches = new Map();
    for (let i = 0; i < occ.count; ++i) {
        if (outlined(i))
            continue;
        const model = modelOf(i), faded = !!occ.suppressed[i];
        const key = `${model.drawn ? model.index : 'box'} ${faded}`;
        if (!batches.has(key))
            batches.set(key, { geometry: model.drawn ? model.drawn.geometry : boxGeometry, faded, list: [] });
        batches.get(key).list.push(i);
    }
    const grey = new THREE.Color(SUPPRESSED);
    for (const b of batches.values()) {
        b.mesh = instanced(b.geometry, b.list.length, b.faded ? materials.faded : materials.solid);
        b.list.forEach((i, k) => b.mesh.setColorAt(k, b.faded ? grey : modelOf(i).colour));
        scene.add(b.mesh);
    }
    const placementOf = (i) => (modelOf(i).drawn ? modelOf(i).shapePlacement : modelOf(i).boxPlacement);
    const hidden = new THREE.Matrix4().makeScale(0, 0, 0);

    // The outline edges of every solid: its shape's own, or its box's twelve.
    let edgeLines = 0;
    for (const { list } of batches.values())
        for (const i of list)
            edgeLines += modelOf(i).drawn ? modelOf(i).drawn.edges.length / 6 : 12;

    function place() {
        const frame = new THREE.Matrix4(), placed = new THREE.Matrix4();
        for (const { mesh, list } of batches.values()) {
            list.forEach((i, k) => mesh.setMatrixAt(k, state.visible[i]
                ? placed.multiplyMatrices(frames.local(i, frame), placementOf(i)) : hidden));
            mesh.instanceMatrix.needsUpdate = true;
            mesh.computeBoundingSphere();
        }
    }

    // The occurrence drawn under a ray, -1 for none.
    const meshes = [...batches.values()].map((b) => b.mesh);
    const listOf = new Map([...batches.values()].map((b) => [b.mesh, b.list]));
    function pick(raycaster) {
        const hit = raycaster.intersectObjects(meshes, false)[0];
        return hit ? listOf.get(hit.object)[hit.instanceId] : -1;
    }

    // What is drawn of each model now: as its shape or as a box, the triangles of one occurrence
    // (as the geometry drawn holds them), how many of its occurrences are shown.
    function drawnModels() {
        const drawn = new Map();
        for (const { geometry, list } of batches.values())
            for (const i of list) {
                const model = modelOf(i);
                if (!drawn.has(model))
                    drawn.set(model, { name: model.name, as: model.drawn ? 'shape' : 'box', occurrences: 0,
                        triangles: (geometry.index ? geometry.index.count : geometry.getAttribute('position').count) / 3 });
                drawn.get(model).occurrences += state.visible[i];
            }
        return [...drawn.values()];
    }

    return { boxGeometry, batches, edgeLines, place, pick, drawnModels,
        instances: () => meshes.reduce((sum, mesh) => sum + mesh.count, 0) };
}
